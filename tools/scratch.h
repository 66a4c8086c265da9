// A private scratch directory for fixtures, removed with everything in it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tools {

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    // The real path of a file inside the directory.
    std::string file(std::string_view name) const;
    // Writes a file inside the directory and returns its real path.
    std::string write(std::string_view name, std::span<const std::uint8_t> data) const;

private:
    std::string path_;
};

}  // namespace tools
