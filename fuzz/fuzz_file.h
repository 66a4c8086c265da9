// One scratch file per fuzzing process, rewritten with each input, so the
// readers that take a path or a file handle see the input as a real file.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/files.h"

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

inline InputFile& inputFile() {
    static InputFile file;
    return file;
}

}  // namespace fuzz
