// Windows-style CP932 paths of the game's data files, resolved to real paths.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// Resolves a game path ("Data\\VscrBar.mbf", "Saves\\Tovan1.Sav") to a real
// UTF-8 path: the CP932 text is decoded, '\\' becomes '/', and each component
// is matched without regard to case against what exists under the current
// directory (or from the root for an absolute path). Components that do not
// exist are kept as written, so the result also names a file to be created.
// nullopt when the text is not valid CP932.
std::optional<std::string> resolvePath(std::string_view gamePath);

// True when a regular file exists at the game path.
bool fileExists(std::string_view gamePath);

}  // namespace plat
