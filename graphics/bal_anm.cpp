// The animation table of an animation file: groups of parts and sequences of
// frames, read from every table version and kept in the newest form.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "graphics/bal.h"
#include "platform/bytes.h"
#include "platform/files.h"

namespace {

// Buffered exact reads from a file: the table is a run of small records whose
// total size is known only once they are read.
class RecordReader {
public:
    explicit RecordReader(plat::File& file) : file_(file), start_(file.tell()) {}

    // The next count bytes, or false when the file ends first.
    bool next(std::size_t count, std::span<const std::uint8_t>& out) {
        if (consumed_ + count > kMaxTableBytes) return false;
        if (have_ - used_ < count && !fill(count)) return false;
        out = std::span<const std::uint8_t>(buffer_).subspan(used_, count);
        used_ += count;
        consumed_ += count;
        return true;
    }

    // Leaves the file just after the bytes handed out.
    void finish() {
        if (start_ >= 0) file_.seek(start_ + static_cast<std::int64_t>(consumed_));
    }

private:
    static constexpr std::size_t kChunk = 64 * 1024;
    // No table comes near this; damaged counts inside a large archive must
    // not make the loader read the archive's size into memory.
    static constexpr std::size_t kMaxTableBytes = std::size_t {64} << 20;

    bool fill(std::size_t count) {
        const std::size_t keep = have_ - used_;
        if (keep > 0) std::memmove(buffer_.data(), buffer_.data() + used_, keep);
        const std::size_t want = std::max(count, kChunk);
        buffer_.resize(std::max(buffer_.size(), want));
        have_ = keep;
        used_ = 0;
        while (have_ < count) {
            const std::int64_t n = file_.read(buffer_.data() + have_, want - have_);
            if (n <= 0) return false;
            have_ += static_cast<std::size_t>(n);
        }
        return true;
    }

    plat::File& file_;
    std::int64_t start_;
    std::vector<std::uint8_t> buffer_;
    std::size_t have_ = 0;
    std::size_t used_ = 0;
    std::size_t consumed_ = 0;
};

// A name stored NUL-terminated in a fixed field; a field with no NUL gives
// its whole width, never more.
std::string fieldName(std::span<const std::uint8_t> field) {
    std::size_t n = 0;
    while (n < field.size() && field[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(field.data()), n);
}

TAnmFrameRec newFrame() {
    TAnmFrameRec f;
    f.Wait = 1;
    f.Values = {4096, 4096, 0};
    return f;
}

TAnmPartRec readPart(plat::ByteReader& in, int version) {
    TAnmPartRec p;
    p.Cell = in.u16();
    // The two oldest versions keep the cell index in the high byte.
    if (version < 2) p.Cell = static_cast<std::uint16_t>(p.Cell >> 8);
    p.Reserved = in.u16();
    p.DX = in.i16();
    p.DY = in.i16();
    return p;
}

TAnmFrameRec readFrame(plat::ByteReader& in, int version) {
    TAnmFrameRec f;
    if (version >= 3) {
        f.Op = in.u16();
        f.Arg = in.u16();
        f.Wait = in.u16();
        for (auto& v : f.Values) v = in.u16();
        for (auto& v : f.Reserved) v = in.u16();
        return f;
    }
    // Older frames hold the operation and its argument in single bytes.
    f.Op = in.u8();
    f.Arg = in.u8();
    f.Wait = in.u16();
    for (auto& v : f.Values) v = in.u16();
    in.skip(6);
    return f;
}

}  // namespace

TAnm::TAnm() {
    AddSequence();
    AddGroup();
}

int TAnm::AddSequence() {
    TAnmSeqRec s;
    char name[32];
    std::snprintf(name, sizeof name, "Untitled%d", SequenceCount());
    s.Name = name;
    s.Frames.push_back(newFrame());
    Sequences.push_back(std::move(s));
    return SequenceCount() - 1;
}

int TAnm::AddGroup() {
    TAnmGroupRec g;
    g.Name = std::to_string(GroupCount());
    Groups.push_back(std::move(g));
    return GroupCount() - 1;
}

const TAnmSeqRec* TAnm::GetSequence(int s) const {
    return s >= 0 && s < SequenceCount() ? &Sequences[static_cast<std::size_t>(s)] : nullptr;
}

const TAnmGroupRec* TAnm::GetGroup(int g) const {
    return g >= 0 && g < GroupCount() ? &Groups[static_cast<std::size_t>(g)] : nullptr;
}

int TAnm::FrameCount(int s) const {
    const TAnmSeqRec* seq = GetSequence(s);
    return seq ? static_cast<int>(seq->Frames.size()) : 0;
}

int TAnm::PartCount(int g) const {
    const TAnmGroupRec* group = GetGroup(g);
    return group ? static_cast<int>(group->Parts.size()) : 0;
}

const TAnmFrameRec* TAnm::GetFrame(int s, int i) const {
    const TAnmSeqRec* seq = GetSequence(s);
    if (!seq || i < 0 || i >= static_cast<int>(seq->Frames.size())) return nullptr;
    return &seq->Frames[static_cast<std::size_t>(i)];
}

const TAnmPartRec* TAnm::GetPart(int g, int i) const {
    const TAnmGroupRec* group = GetGroup(g);
    if (!group || i < 0 || i >= static_cast<int>(group->Parts.size())) return nullptr;
    return &group->Parts[static_cast<std::size_t>(i)];
}

bool TAnm::Load(plat::File& handle) {
    RecordReader file(handle);
    std::span<const std::uint8_t> bytes;
    if (!file.next(12, bytes)) return false;
    plat::ByteReader header(bytes);
    if (!header.match("ANM")) return false;
    const int version = static_cast<int>(header.u8()) - 0x30;
    header.skip(2);
    const std::uint16_t sequenceCount = header.u16();
    header.skip(2);
    const std::uint16_t groupCount = header.u16();

    // The table is built aside and replaces the old one only when it was read whole.
    std::vector<TAnmGroupRec> groups;
    const std::size_t groupHeader = version >= 4 ? 32 : 16;
    for (std::uint32_t g = 0; g < groupCount; ++g) {
        if (!file.next(groupHeader, bytes)) return false;
        TAnmGroupRec group;
        const std::uint16_t partCount = plat::loadU16(bytes.data() + 2);
        group.Name = fieldName(bytes.subspan(4));
        if (!file.next(std::size_t {partCount} * TAnmPartRec::kBytes, bytes)) return false;
        plat::ByteReader parts(bytes);
        group.Parts.reserve(partCount);
        for (std::uint32_t i = 0; i < partCount; ++i) group.Parts.push_back(readPart(parts, version));
        groups.push_back(std::move(group));
    }

    std::vector<TAnmSeqRec> sequences;
    for (std::uint32_t s = 0; s < sequenceCount; ++s) {
        if (!file.next(32, bytes)) return false;
        TAnmSeqRec seq;
        const std::uint16_t frameCount = plat::loadU16(bytes.data() + 2);
        seq.Name = fieldName(bytes.subspan(4));
        if (!file.next(std::size_t {frameCount} * TAnmFrameRec::kBytes, bytes)) return false;
        plat::ByteReader frames(bytes);
        seq.Frames.reserve(frameCount);
        for (std::uint32_t i = 0; i < frameCount; ++i) seq.Frames.push_back(readFrame(frames, version));
        sequences.push_back(std::move(seq));
    }

    file.finish();
    Version = version;
    Groups = std::move(groups);
    Sequences = std::move(sequences);
    return true;
}
