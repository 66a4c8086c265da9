// TMBF: one loaded MBF0 image pack, a named set of pictures (and an optional
// base image) stored together. Small packs are read whole; a pack whose
// picture data reaches the lazy threshold keeps only where its pictures lie
// and loads them on demand, at most four at a time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/dibunit.h"

namespace plat {
class File;
}

// One picture of a pack.
struct tagUNITCASH {
    std::unique_ptr<TDIBUnit> Image;  // none while a lazy pack has not loaded it
    int Index = 0;
    // Absolute position of the picture's record in the pack's file; -1 when
    // the record could not be located (the picture then loads as empty).
    std::int64_t FileOffset = -1;
    std::string Name;
};

class TMBF {
public:
    static constexpr std::uint32_t kLazyThreshold = 0x480000;
    static constexpr int kCacheSlots = 4;

    // How a pack may be held. Panels keep pointers to their pictures, which a
    // lazy pack would evict, so they load theirs whole whatever the size.
    enum class Loading { ByThreshold, NeverLazy };

    TMBF() = default;
    TMBF(const TMBF&) = delete;
    TMBF& operator=(const TMBF&) = delete;

    // FileName = fileName (the file reopened by a lazy pack), then LoadFromHandle.
    void Load(std::string fileName, plat::File& handle, Loading loading = Loading::ByThreshold);
    // Reads the pack at the handle's position and closes the handle. A wrong
    // magic or a damaged header or name table leaves the pack empty.
    void LoadFromHandle(plat::File& handle, Loading loading = Loading::ByThreshold);

    int Count() const { return static_cast<int>(Units.size()); }
    // Picture index; null outside 0..Count-1. A lazy pack's pointer stays
    // valid only until a later lookup of the same pack evicts it.
    TDIBUnit* Unit(int index);
    // First picture whose name equals name exactly (case-sensitive); null when none.
    TDIBUnit* UnitByName(std::string_view name);
    TDIBUnit* GetUnit(int index, tagUNITCASH& entry);

    std::vector<tagUNITCASH> Units;
    std::unique_ptr<TDIBUnit> Base;
    std::string Name;
    std::string FileName;
    int CachedCount = 0;
    std::array<int, kCacheSlots> Order {-1, -1, -1, -1};
    bool Lazy = false;
    std::uint32_t LazyThreshold = kLazyThreshold;

private:
    void clear();
    std::unique_ptr<TDIBUnit> loadLazyPicture(const tagUNITCASH& entry) const;
};
