// Animation files (BAL0): TBal holds one loaded file and owns its two halves,
// the animation table TAnm (named groups of parts and named sequences of
// frames) and the cell bank TDBL (the images that parts and frames show).
// A TBal is shared by reference count; TBalRef is the owning handle.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/dibunit.h"

namespace plat {
class File;
}

// One part of a group: a cell drawn at an offset from the group's position.
struct TAnmPartRec {
    std::uint16_t Cell = 0;
    std::uint16_t Reserved = 0;
    std::int16_t DX = 0;
    std::int16_t DY = 0;

    static constexpr std::size_t kBytes = 8;
};

// One frame of a sequence: an operation, its argument and the frames to wait
// after it. The three values after Wait are kept as read but not interpreted.
struct TAnmFrameRec {
    std::uint16_t Op = 0;
    std::uint16_t Arg = 0;
    std::uint16_t Wait = 0;
    std::array<std::uint16_t, 3> Values {};
    std::array<std::uint16_t, 2> Reserved {};

    static constexpr std::size_t kBytes = 16;
};

struct TAnmSeqRec {
    std::string Name;  // at most 31 bytes
    std::vector<TAnmFrameRec> Frames;
};

struct TAnmGroupRec {
    std::string Name;  // at most 27 bytes
    std::vector<TAnmPartRec> Parts;
};

// The animation table ("ANM" and a version digit).
class TAnm {
public:
    // A new table holds one default sequence ("Untitled0") and one empty group ("0").
    TAnm();

    // Appends a sequence "Untitled<n>" whose one frame ends the animation; returns its index.
    int AddSequence();
    // Appends an empty group "<n>"; returns its index.
    int AddGroup();
    void ClearSequences() { Sequences.clear(); }
    void ClearGroups() { Groups.clear(); }

    int SequenceCount() const { return static_cast<int>(Sequences.size()); }
    int GroupCount() const { return static_cast<int>(Groups.size()); }
    const TAnmSeqRec* GetSequence(int s) const;
    const TAnmGroupRec* GetGroup(int g) const;
    int FrameCount(int s) const;
    int PartCount(int g) const;
    const TAnmFrameRec* GetFrame(int s, int i) const;
    const TAnmPartRec* GetPart(int g, int i) const;

    // Reads a table at the handle's position and leaves the handle just after
    // it. A wrong magic or a table cut short changes nothing and gives false.
    bool Load(plat::File& handle);

    int Version = 0;
    std::vector<TAnmSeqRec> Sequences;
    std::vector<TAnmGroupRec> Groups;
};

// One entry of the cell bank's table. Offset counts from the start of the
// image block once the bank is loaded.
struct TDblEntryRec {
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::uint16_t Present = 0;
    std::uint16_t Flags = 0;
    std::uint32_t Offset = 0;

    // Both bits set: an 8-bit cell draws colour index 0 instead of leaving it transparent.
    static constexpr std::uint16_t kOpaque = 0x30;
    bool Opaque() const { return (Flags & kOpaque) == kOpaque; }
};

// A cell's image inside the bank: its info header and a span of its bytes
// (the colour table, or the pixel rows from the bottom row up).
struct TDblImage {
    const TBitmapInfoHeader* Info = nullptr;
    std::span<const std::uint8_t> Bytes;

    explicit operator bool() const { return Info != nullptr; }
};

// The cell bank ("DB0" and a version digit): an entry table and one image
// block holding a BMP file per present cell.
class TDBL {
public:
    // The entry table of a bank lies in a fixed block of 16 + 4096 x 32 bytes
    // that also holds the header, so a bank holds at most 4095 cells.
    static constexpr int kMaxCells = 4095;

    // Reads a bank at the handle's position. A wrong magic or a cell count or
    // entry table that does not fit changes nothing and gives false.
    bool Load(plat::File& handle);

    // Entry i; null while the bank is empty or i is outside 0..Count-1.
    const TDblEntryRec* GetEntry(int i) const;
    // Cell i's info header, for its rectangle: null when the cell has no
    // image or its header does not lie whole in the bank. A cell of a depth
    // that is never drawn still has one.
    const TBitmapInfoHeader* GetInfo(int i) const;
    // Cell i's pixel rows as stored (bottom row first), Stride x Height bytes.
    TDblImage GetBits(int i) const;
    // Cell i's colour table: 1024 bytes for 8 bits, the masks for 32 bits.
    TDblImage GetColorTable(int i) const;
    // Bytes per stored row of a cell with an image, else 0.
    int Stride(int i) const;

    std::span<const std::uint8_t> ImageBlock() const { return Block; }

    bool Empty = true;
    int Count = 0;
    int Version = 2;

private:
    // Where a present cell's parts lie in the image block, checked at load.
    // HasInfo: the info header is whole; Valid: so are the colours and pixels
    // of an 8- or 32-bit cell.
    struct Cell {
        bool HasInfo = false;
        bool Valid = false;
        TBitmapInfoHeader Info;
        std::size_t ColorsAt = 0;
        std::size_t ColorsSize = 0;
        std::size_t BitsAt = 0;
        std::size_t BitsSize = 0;
        int Stride = 0;
    };
    static Cell locateCell(const TDblEntryRec& entry, std::span<const std::uint8_t> block);
    const Cell* validCell(int i) const;

    std::vector<TDblEntryRec> Entries;
    std::vector<Cell> Cells;
    std::vector<std::uint8_t> Block;
};

class TBal;

// Owning handle of a TBal: holds one reference and releases it when it goes.
class TBalRef {
public:
    TBalRef() = default;
    TBalRef(std::nullptr_t) {}
    TBalRef(const TBalRef& other);
    TBalRef(TBalRef&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    TBalRef& operator=(TBalRef other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~TBalRef() { reset(); }

    // Takes over a reference the caller already holds (the creator's, or one
    // added with AddRef).
    static TBalRef adopt(TBal* bal) {
        TBalRef r;
        r.p_ = bal;
        return r;
    }
    // Adds a reference of its own to bal.
    static TBalRef share(TBal* bal);

    void reset();
    TBal* get() const { return p_; }
    TBal* operator->() const { return p_; }
    TBal& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    TBal* p_ = nullptr;
};

// One loaded animation file. Created on the heap only, with RefCount 1 (the
// creator's reference, which TBal::Create hands over as a TBalRef).
class TBal {
    struct Key {};

public:
    static TBalRef Create();
    explicit TBal(Key);
    TBal(const TBal&) = delete;
    TBal& operator=(const TBal&) = delete;

    void AddRef() { ++RefCount; }
    // Drops one reference; the last one destroys the file.
    void Release();

    // Reads a file at the handle's position and closes the handle. False only
    // for a wrong "BAL0" magic; a damaged section keeps its previous content.
    bool Load(plat::File& handle);

    // First group or sequence whose name equals name without regard to case; -1 when none.
    int IndexOfGroup(std::string_view name) const;
    int IndexOfSequence(std::string_view name) const;

    std::vector<std::string> GroupNames;
    std::vector<std::string> SequenceNames;
    std::int32_t GroupCount = 0;
    std::int32_t SequenceCount = 0;
    std::string Name;
    std::int32_t RefCount = 1;
    std::unique_ptr<TDBL> Cells;
    std::unique_ptr<TAnm> Script;

private:
    ~TBal() = default;
    friend struct std::default_delete<TBal>;
};
