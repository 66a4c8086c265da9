#include "tools/scriptwriter.h"

#include <algorithm>

namespace tools {

RecordPayload& RecordPayload::u8(std::uint8_t v) {
    data_.push_back(v);
    return *this;
}

RecordPayload& RecordPayload::s16(std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    data_.push_back(static_cast<std::uint8_t>(u & 0xFF));
    data_.push_back(static_cast<std::uint8_t>(u >> 8));
    return *this;
}

RecordPayload& RecordPayload::u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) data_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
}

RecordPayload& RecordPayload::cstr(std::string_view text) {
    raw(text);
    data_.push_back(0);
    return *this;
}

RecordPayload& RecordPayload::raw(std::string_view text) {
    data_.insert(data_.end(), text.begin(), text.end());
    return *this;
}

RecordPayload& RecordPayload::bytes(std::initializer_list<std::uint8_t> data) {
    data_.insert(data_.end(), data.begin(), data.end());
    return *this;
}

std::vector<std::uint8_t> recordBytes(std::uint8_t kind, const RecordPayload& payload) {
    // Without the cut, n + 2 would wrap in the length byte: 254 payload bytes would store 0, the
    // end mark. The cut also drops a string's NUL when that is the last byte.
    const std::size_t n = std::min<std::size_t>(payload.data().size(), 253);
    std::vector<std::uint8_t> out(n + 2);
    out[0] = static_cast<std::uint8_t>(n + 2);
    out[1] = kind;
    std::copy_n(payload.data().begin(), n, out.begin() + 2);
    return out;
}

int ScriptWriter::record(std::uint8_t kind, const RecordPayload& payload) {
    // Taken before the insert, so it is where the record's length byte lands.
    const int at = size();
    const auto rec = recordBytes(kind, payload);
    data_.insert(data_.end(), rec.begin(), rec.end());
    return at;
}

int ScriptWriter::record(TRecordKind kind, const RecordPayload& payload) { return record(kindByte(kind), payload); }

int ScriptWriter::record(char kind, const RecordPayload& payload) {
    return record(static_cast<std::uint8_t>(kind), payload);
}

void ScriptWriter::rawBytes(std::initializer_list<std::uint8_t> data) {
    data_.insert(data_.end(), data.begin(), data.end());
}

int ScriptWriter::message(std::uint32_t id) { return record(TRecordKind::MessageHeader, RecordPayload().u32(id)); }
int ScriptWriter::text(std::string_view line) { return record(TRecordKind::Text, RecordPayload().cstr(line)); }
int ScriptWriter::pageEnd() { return record(TRecordKind::PageEnd); }
int ScriptWriter::label(std::string_view name) { return record(TRecordKind::Label, RecordPayload().cstr(name)); }
int ScriptWriter::jump(std::string_view target) { return record(TRecordKind::Jump, RecordPayload().cstr(target)); }
int ScriptWriter::call(std::string_view target) {
    return record(TRecordKind::Jump, RecordPayload().ch('!').cstr(target));
}
int ScriptWriter::ret() { return record(TRecordKind::Return); }

int ScriptWriter::transition(TTransition effect) {
    return record(TRecordKind::Transition, RecordPayload().s16(static_cast<std::int16_t>(effectNumber(effect))));
}

int ScriptWriter::system(std::uint8_t op, const RecordPayload& args) {
    RecordPayload p;
    p.u8(op);
    for (std::uint8_t b : args.data()) p.u8(b);
    return record(TRecordKind::System, p);
}

int ScriptWriter::system(TSystemOp op, const RecordPayload& args) {
    return system(static_cast<std::uint8_t>(opNumber(op)), args);
}

std::vector<std::uint8_t> ScriptWriter::build() const {
    std::vector<std::uint8_t> out = data_;
    out.push_back(0);
    return out;
}

}  // namespace tools
