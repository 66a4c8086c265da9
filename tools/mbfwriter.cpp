/*
 * Gathers named picture records and packs them behind a header and a name table. Names and records
 * are written from one ordered list, so the nth name belongs to the nth record; the pack stores no
 * offset for single pictures.
 */
#include "tools/mbfwriter.h"

#include <algorithm>

#include "platform/bytes.h"

namespace tools {

namespace {

constexpr std::size_t kMaxRecordLength = 127;

void writeNameRecord(plat::ByteWriter& out, std::string_view name) {
    // The length byte counts the whole record: itself, the zero byte, the name and the NUL. "abc"
    // gives 6.
    const std::size_t length = std::min(name.size(), kMaxRecordLength - 3);
    out.u8(static_cast<std::uint8_t>(length + 3));
    out.u8(0);
    out.cstr(name.substr(0, length));
}

}  // namespace

void MbfWriter::setBase(std::span<const std::uint8_t> record, std::string_view name) {
    base_ = Picture {std::string(name), {record.begin(), record.end()}};
}

void MbfWriter::add(std::string_view name, std::span<const std::uint8_t> record) {
    pictures_.push_back(Picture {std::string(name), {record.begin(), record.end()}});
}

std::vector<std::uint8_t> MbfWriter::build() const {
    std::vector<const Picture*> order;
    if (base_) order.push_back(&*base_);
    for (const auto& p : pictures_) order.push_back(&p);

    plat::ByteWriter names;
    std::uint32_t dataSize = 0;
    for (const Picture* p : order) {
        writeNameRecord(names, p->name);
        dataSize += static_cast<std::uint32_t>(p->record.size());
    }

    plat::ByteWriter out;
    out.text("MBF0");
    // The base image is not counted here; the flag two fields on tells that it is present.
    out.i32(static_cast<std::int32_t>(pictures_.size()));
    out.u32(static_cast<std::uint32_t>(kNameTableAt + names.size()));
    out.u32(base_ ? 1 : 0);
    // A size that was set replaces only this number; the records are written in full either way.
    out.u32(pictureDataSize_.value_or(dataSize));
    out.zeros(12);
    out.bytes(names.data());
    for (const Picture* p : order) out.bytes(p->record);
    return out.take();
}

}  // namespace tools
