// Bounds-checked little-endian reading and writing of byte buffers.
//
// Every reader of outside data goes through ByteReader: reads past the end
// return zero and latch a failure flag, so a parser can read a whole record
// and check ok() once instead of testing every field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }
    std::size_t pos() const { return pos_; }
    std::size_t size() const { return bytes_.size(); }
    std::size_t remaining() const { return bytes_.size() - pos_; }
    std::span<const std::uint8_t> bytes() const { return bytes_; }

    // Moves to an absolute position; a position past the end fails and stays put.
    bool seek(std::size_t pos);
    bool skip(std::size_t count);

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }

    // The next count bytes, or an empty span (and failure) when fewer remain.
    std::span<const std::uint8_t> take(std::size_t count);
    bool read(std::span<std::uint8_t> out);
    // True when the next bytes equal text; consumes them only then.
    bool match(std::string_view text);
    // A NUL-terminated string within the next maxBytes bytes; consumes the
    // string and its NUL. Fails when no NUL lies within reach.
    std::string cstr(std::size_t maxBytes);

private:
    bool need(std::size_t count);

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// Little-endian value at an offset of a span; the caller has checked the bounds.
inline std::uint16_t loadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t loadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

class ByteWriter {
public:
    void u8(std::uint8_t v) { bytes_.push_back(v); }
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void bytes(std::span<const std::uint8_t> data);
    void text(std::string_view s);        // the characters, no terminator
    void cstr(std::string_view s);        // the characters and a NUL
    void zeros(std::size_t count);
    // Overwrites an earlier field, for sizes and offsets known only later.
    void patchU16(std::size_t at, std::uint16_t v);
    void patchU32(std::size_t at, std::uint32_t v);

    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& data() const { return bytes_; }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace plat
