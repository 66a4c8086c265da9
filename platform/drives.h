// The roots of removable discs: mounted iso9660 and udf file systems, in the
// order of the mount table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

class Drives {
public:
    virtual ~Drives() = default;
    // Each root as a game path ending in '/'; read afresh at every call, so a
    // disc inserted meanwhile is found.
    virtual std::vector<std::string> cdRomRoots() = 0;
};

// The drives of a mount table file (/proc/self/mounts, or a test's own).
class MountTableDrives final : public Drives {
public:
    explicit MountTableDrives(std::string tablePath = "/proc/self/mounts") : tablePath_(std::move(tablePath)) {}
    std::vector<std::string> cdRomRoots() override;

private:
    std::string tablePath_;
};

// The mount points of iso9660 and udf lines of a mount table's text, with
// the table's octal escapes ("\040" for a space) decoded, as real paths.
std::vector<std::string> discMountPoints(std::string_view table);

}  // namespace plat
