#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include "platform/text.h"

namespace plat {
namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Adds name to path as its last component; an empty path is the current directory.
// Appends in place: building a new string from the pieces and assigning it makes
// GCC 12 report a false overlap (-Wrestrict) in optimised builds.
void appendComponent(std::string& path, std::string_view name) {
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
}

// The name of the entry of dir that equals component without regard to ASCII
// case; the component itself when none does. dir is empty for the current directory.
std::string matchComponent(const std::string& dir, const std::string& component) {
    std::string candidate = dir;
    appendComponent(candidate, component);
    if (component == ".." || exists(candidate)) return component;
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.empty() ? "." : dir.c_str()), ::closedir);
    if (!d) return component;
    while (const dirent* e = ::readdir(d.get())) {
        if (equalBytesNoCase(e->d_name, component)) return e->d_name;
    }
    return component;
}

}  // namespace

std::optional<std::string> resolvePath(std::string_view gamePath) {
    const auto utf8 = cp932ToUtf8(gamePath);
    if (!utf8) return std::nullopt;
    // In UTF-8 the bytes '\\' and '/' never occur inside a multi-byte character,
    // so both separate components.
    const std::string_view path = *utf8;
    std::string out;
    if (!path.empty() && (path[0] == '/' || path[0] == '\\')) out.push_back('/');
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t end = path.find_first_of("/\\", i);
        if (end == std::string_view::npos) end = path.size();
        const std::string component(path.substr(i, end - i));
        i = end + 1;
        if (component.empty() || component == ".") continue;
        appendComponent(out, matchComponent(out, component));
    }
    if (out.empty()) out.push_back('.');
    return out;
}

bool fileExists(std::string_view gamePath) {
    auto real = resolvePath(gamePath);
    if (!real) return false;
    struct stat st {};
    return ::stat(real->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace plat
