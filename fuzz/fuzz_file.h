// One scratch file per fuzzing process, rewritten with each input, so the
// readers that take a path or a file handle see the input as a real file.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/files.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

namespace fuzz {

class InputFile {
public:
    InputFile() {
        char pattern[] = "/tmp/engine-fuzz-XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd < 0) std::abort();
        ::close(fd);
        path_ = pattern;
    }
    ~InputFile() { ::unlink(path_.c_str()); }

    const std::string& path() const { return path_; }

    // Replaces the file's content with the input.
    void write(const std::uint8_t* data, std::size_t size) {
        plat::File out = plat::File::createReal(path_);
        if (!out.valid() || !out.write({data, size})) std::abort();
    }

private:
    std::string path_;
};

// Damages a well-formed file with the rest of the input: overwritten bytes,
// then maybe a cut in half, so the damage reaches deep inside its sections.
inline void damage(std::vector<std::uint8_t>& file, FuzzedDataProvider& in) {
    while (in.remaining_bytes() >= 3 && !file.empty()) {
        const std::size_t at = in.ConsumeIntegral<std::uint16_t>() % file.size();
        file[at] = in.ConsumeIntegral<std::uint8_t>();
    }
    if (in.ConsumeBool()) file.resize(file.size() / 2);
}

// The input itself, or a well-formed file that make builds from the input and
// the rest of the input then damages.
template <typename MakeWellFormed>
std::vector<std::uint8_t> rawOrDamaged(FuzzedDataProvider& in, MakeWellFormed&& make) {
    if (in.ConsumeBool()) return in.ConsumeRemainingBytes<std::uint8_t>();
    std::vector<std::uint8_t> file = make(in);
    damage(file, in);
    return file;
}

inline InputFile& inputFile() {
    static InputFile file;
    return file;
}

}  // namespace fuzz
