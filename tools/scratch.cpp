/*
 * Ties a uniquely named temporary directory to the object's lifetime; failing to create it or to
 * write a file throws, failing to remove it does not.
 */
#include "tools/scratch.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "platform/files.h"

namespace tools {

ScratchDir::ScratchDir() {
    // mkdtemp replaces the six X characters in place, so the path is final only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "engine-scratch-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a scratch directory");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    // With an error code passed, remove_all reports file errors here instead of throwing out of
    // the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::file(std::string_view name) const { return path_ + "/" + std::string(name); }

std::string ScratchDir::write(std::string_view name, std::span<const std::uint8_t> data) const {
    const std::string real = file(name);
    plat::File out = plat::File::createReal(real);
    if (!out.valid() || !out.write(data)) throw std::runtime_error("cannot write " + real);
    return real;
}

}  // namespace tools
