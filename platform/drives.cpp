#include "platform/drives.h"

#include "platform/files.h"
#include "platform/text.h"

namespace plat {
namespace {

// Decodes the three-digit octal escapes the kernel writes for blanks and
// backslashes in mount points.
std::string unescapeMountField(std::string_view field) {
    const auto octal = [&](std::size_t k) { return k < field.size() && field[k] >= '0' && field[k] <= '7'; };
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The whole text of a real file whose size the file system may not know
// (the kernel's tables report 0).
std::string readText(const std::string& realPath) {
    File file = File::openReadReal(realPath);
    std::string text;
    if (!file) return text;
    char chunk[4096];
    for (;;) {
        const std::int64_t got = file.read(chunk, sizeof chunk);
        if (got <= 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    return text;
}

}  // namespace

std::vector<std::string> discMountPoints(std::string_view table) {
    std::vector<std::string> roots;
    while (!table.empty()) {
        const std::size_t end = table.find('\n');
        std::string_view line = table.substr(0, end);
        table = end == std::string_view::npos ? std::string_view() : table.substr(end + 1);
        // Fields: device, mount point, type, options, ...
        std::string_view fields[3];
        int n = 0;
        while (n < 3) {
            const std::size_t start = line.find_first_not_of(" \t");
            if (start == std::string_view::npos) break;
            line = line.substr(start);
            const std::size_t stop = line.find_first_of(" \t");
            fields[n++] = line.substr(0, stop);
            line = stop == std::string_view::npos ? std::string_view() : line.substr(stop);
        }
        if (n < 3) continue;
        if (fields[2] == "iso9660" || fields[2] == "udf") roots.push_back(unescapeMountField(fields[1]));
    }
    return roots;
}

std::vector<std::string> MountTableDrives::cdRomRoots() {
    const std::string text = readText(tablePath_);
    std::vector<std::string> roots;
    for (const std::string& point : discMountPoints(text)) {
        // Game paths are CP932; a mount point that has no CP932 form cannot be named.
        auto cp932 = utf8ToCp932(point);
        if (!cp932) continue;
        if (cp932->empty() || cp932->back() != '/') *cp932 += '/';
        roots.push_back(std::move(*cp932));
    }
    return roots;
}

}  // namespace plat
