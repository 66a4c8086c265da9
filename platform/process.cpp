/*
 * Asks Linux for the program's own path and the working directory and turns both into CP932 game
 * paths; a game path goes through resolvePath before chdir sees it.
 */
#include "platform/process.h"

#include <unistd.h>

#include <climits>

#include "platform/paths.h"
#include "platform/text.h"

namespace plat {

std::string programDirectory() {
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    std::string path(buffer, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    // For /game the root slash itself stays, giving "/" instead of an empty path.
    path.resize(slash == 0 ? 1 : slash);
    return gamePathFromNative(path);
}

std::string gamePathFromNative(std::string_view native) {
    auto cp932 = utf8ToCp932(native);
    return cp932 ? *cp932 : std::string(native);
}

std::string currentDirectory() {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return {};
    return gamePathFromNative(buffer);
}

bool setCurrentDirectory(std::string_view gamePath) {
    const auto real = resolvePath(gamePath);
    return real && ::chdir(real->c_str()) == 0;
}

}  // namespace plat
