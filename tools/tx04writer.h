// Writes TX04 streams: a low-level writer that emits exactly the codes it is
// told (for tests that need a given stream, damaged ones included), and a
// greedy encoder built on it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tools {

class Tx04Writer {
public:
    // The header: signature, bytes per row, rows and the two first output bytes.
    Tx04Writer(std::int16_t width, std::int16_t height, std::uint8_t first0, std::uint8_t first1);

    // 0xE0..0xFF: 1 to 32 literal bytes.
    void literal(std::span<const std::uint8_t> bytes);
    // 0xC0..0xDF: count 0..255 bytes from distance 1..32; middle is the
    // byte the decoder passes over.
    void farCopy(int distance, int count, std::uint8_t middle = 0);
    // 0x00..0x3F: distance 1..8; counts 2..8 take the one-byte form, any
    // other count 0..255 the form with a count byte.
    void nearCopy(int distance, int count);
    void nearCopyLong(int distance, int count);
    // 0x40..0x7F and 0x80..0xBF: from the row above or two rows above with a
    // column offset -8..7; counts 2..4 take the one-byte form, other counts
    // 0..255 the form with a count byte.
    void aboveCopy(int column, int count) { rowCopy(0x40, column, count, false); }
    void aboveCopyLong(int column, int count) { rowCopy(0x40, column, count, true); }
    void twoAboveCopy(int column, int count) { rowCopy(0x80, column, count, false); }
    void twoAboveCopyLong(int column, int count) { rowCopy(0x80, column, count, true); }
    // Any bytes, as they are.
    void raw(std::span<const std::uint8_t> bytes);
    void raw(std::uint8_t byte) { bytes_.push_back(byte); }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    void rowCopy(std::uint8_t kind, int column, int count, bool forceLong);

    std::vector<std::uint8_t> bytes_;
};

// Encodes rows x rowBytes bytes (rowBytes and rows at most 32767), picking at
// each position the copy that saves the most bytes, else a literal byte.
std::vector<std::uint8_t> encodeTX04(std::span<const std::uint8_t> bytes, int rowBytes, int rows);

}  // namespace tools
