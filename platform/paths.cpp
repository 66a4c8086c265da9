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

// The name of the entry of dir that equals component without regard to ASCII
// case; the component itself when none does.
// dir is empty for the current directory.
std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

std::string matchComponent(const std::string& dir, const std::string& component) {
    if (component == ".." || exists(joinPath(dir, component))) return component;
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.empty() ? "." : dir.c_str()), ::closedir);
    if (!d) return component;
    while (const dirent* e = ::readdir(d.get())) {
        if (equalBytesNoCase(e->d_name, component)) return e->d_name;
    }
    return component;
}

}  // namespace

std::optional<std::string> resolvePath(std::string_view gamePath) {
    auto utf8 = cp932ToUtf8(gamePath);
    if (!utf8) return std::nullopt;
    std::string path = *utf8;
    for (char& c : path)
        if (c == '\\') c = '/';

    std::string out;
    std::size_t i = 0;
    if (!path.empty() && path[0] == '/') {
        out = "/";
        i = 1;
    }
    while (i <= path.size()) {
        std::size_t end = path.find('/', i);
        if (end == std::string::npos) end = path.size();
        const std::string component = path.substr(i, end - i);
        i = end + 1;
        if (component.empty() || component == ".") continue;
        out = joinPath(out, matchComponent(out, component));
    }
    if (out.empty()) out = ".";
    return out;
}

bool fileExists(std::string_view gamePath) {
    auto real = resolvePath(gamePath);
    if (!real) return false;
    struct stat st {};
    return ::stat(real->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace plat
