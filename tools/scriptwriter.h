// Builds compiled scenario scripts in memory: a run of records
// [length][kind][payload] ending in a 0 byte. Payload pieces are appended
// little-endian; strings are CP932 bytes and get their NUL from cstr().
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "player/scnnumbers.h"

namespace tools {

// One record's payload, built piece by piece.
class RecordPayload {
public:
    RecordPayload& u8(std::uint8_t v);
    RecordPayload& s8(std::int8_t v) { return u8(static_cast<std::uint8_t>(v)); }
    RecordPayload& s16(std::int16_t v);
    RecordPayload& u32(std::uint32_t v);
    RecordPayload& ch(char c) { return u8(static_cast<std::uint8_t>(c)); }
    // The bytes of text followed by a NUL.
    RecordPayload& cstr(std::string_view text);
    // The bytes of text without a NUL.
    RecordPayload& raw(std::string_view text);
    RecordPayload& bytes(std::initializer_list<std::uint8_t> data);
    const std::vector<std::uint8_t>& data() const { return data_; }

private:
    std::vector<std::uint8_t> data_;
};

// One record on its own: [length][kind][payload] (no end byte); the length
// byte is 2 + the payload's size, the payload cut to 253 bytes.
std::vector<std::uint8_t> recordBytes(std::uint8_t kind, const RecordPayload& payload = {});

class ScriptWriter {
public:
    // Appends a record; the length byte is 2 + the payload's size, cut to 255
    // (a longer payload is cut). Returns the record's offset.
    int record(TRecordKind kind, const RecordPayload& payload = {});
    int record(char kind, const RecordPayload& payload = {});
    int record(std::uint8_t kind, const RecordPayload& payload = {});
    // Appends bytes as they are (damaged records for tests).
    void rawBytes(std::initializer_list<std::uint8_t> data);

    // Common records.
    int message(std::uint32_t id);           // 0x07
    int text(std::string_view line);         // 0x09
    int pageEnd();                           // 0x0A
    int label(std::string_view name);        // ':'
    int jump(std::string_view target);       // '!' target
    int call(std::string_view target);       // '!' '!' target
    int ret();                               // '@'
    int system(TSystemOp op, const RecordPayload& args = {});     // '.'
    int system(std::uint8_t op, const RecordPayload& args = {});  // '.', any number
    int transition(TTransition effect);      // '~'

    // The script with its terminating 0 byte.
    std::vector<std::uint8_t> build() const;
    int size() const { return static_cast<int>(data_.size()); }

private:
    std::vector<std::uint8_t> data_;
};

}  // namespace tools
