/*
 * Reads byte buffers through a moving cursor and builds them by appending to a growing vector.
 * Sized reads pass through need(), which latches a failure; after that they give zero or empty
 * results and leave the position alone. A successful seek() still moves a failed reader but does
 * not clear the failure. On the writing side, a field known late is appended first and patched at
 * its offset afterwards.
 */
#include "platform/bytes.h"

#include <algorithm>
#include <cstring>

namespace plat {

bool ByteReader::need(std::size_t count) {
    // Comparing count with the bytes left, instead of adding it to pos_, cannot overflow for a
    // huge count. It relies on pos_ never passing the end.
    if (ok_ && count <= remaining()) return true;
    ok_ = false;
    return false;
}

bool ByteReader::seek(std::size_t pos) {
    if (pos > bytes_.size()) {
        ok_ = false;
        return false;
    }
    pos_ = pos;
    return true;
}

bool ByteReader::skip(std::size_t count) {
    if (!need(count)) return false;
    pos_ += count;
    return true;
}

std::uint8_t ByteReader::u8() {
    if (!need(1)) return 0;
    return bytes_[pos_++];
}

std::uint16_t ByteReader::u16() {
    if (!need(2)) return 0;
    const auto v = loadU16(bytes_.data() + pos_);
    pos_ += 2;
    return v;
}

std::uint32_t ByteReader::u32() {
    if (!need(4)) return 0;
    const auto v = loadU32(bytes_.data() + pos_);
    pos_ += 4;
    return v;
}

std::span<const std::uint8_t> ByteReader::take(std::size_t count) {
    if (!need(count)) return {};
    auto out = bytes_.subspan(pos_, count);
    pos_ += count;
    return out;
}

bool ByteReader::read(std::span<std::uint8_t> out) {
    auto in = take(out.size());
    if (in.size() != out.size()) return false;
    std::copy(in.begin(), in.end(), out.begin());
    return true;
}

// A mismatch or too few bytes leaves ok_ alone, so a parser can try one tag after another.
bool ByteReader::match(std::string_view text) {
    if (!ok_ || remaining() < text.size()) return false;
    if (text.empty()) return true;
    if (std::memcmp(bytes_.data() + pos_, text.data(), text.size()) != 0) return false;
    pos_ += text.size();
    return true;
}

std::string ByteReader::cstr(std::size_t maxBytes) {
    if (!ok_) return {};
    const std::size_t reach = std::min(maxBytes, remaining());
    if (reach == 0) {
        ok_ = false;
        return {};
    }
    const auto* begin = bytes_.data() + pos_;
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(begin, 0, reach));
    if (nul == nullptr) {
        ok_ = false;
        return {};
    }
    std::string out(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(nul - begin));
    // A string of 3 characters moves the position by 4, past its NUL.
    pos_ += out.size() + 1;
    return out;
}

void ByteWriter::u16(std::uint16_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void ByteWriter::u32(std::uint32_t v) {
    // Low byte first: 0x01020304 is appended as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<std::uint8_t>(v >> shift));
}

void ByteWriter::bytes(std::span<const std::uint8_t> data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
}

void ByteWriter::text(std::string_view s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
}

void ByteWriter::cstr(std::string_view s) {
    text(s);
    bytes_.push_back(0);
}

void ByteWriter::zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }

void ByteWriter::patchU16(std::size_t at, std::uint16_t v) {
    // at() throws std::out_of_range for a byte not yet written, so patching never extends the
    // buffer.
    bytes_.at(at) = static_cast<std::uint8_t>(v);
    bytes_.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

void ByteWriter::patchU32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace plat
