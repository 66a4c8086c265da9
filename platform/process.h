// The program's place in the file system: its own directory, its arguments
// as game paths, and the current directory.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// The directory of the running program, as a game path without a trailing
// separator; empty when it cannot be read.
std::string programDirectory();

// A path as the system hands it over (UTF-8) in the game's CP932 form; the
// bytes as they are when the text has no CP932 form.
std::string gamePathFromNative(std::string_view native);

// The current directory as a game path; empty when it cannot be read.
std::string currentDirectory();

// Makes the directory at a game path the current directory; false when it
// cannot be entered.
bool setCurrentDirectory(std::string_view gamePath);

}  // namespace plat
