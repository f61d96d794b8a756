// The folders the desktop gives a program: where its executable lies, where a user's settings and
// documents go, and where settings shared by all users go. UTF-8 paths, never ending in '/'; empty
// when the system cannot give the folder.
#pragma once

#include <string>

namespace VQ::Platform {

// The folder of the running executable.
std::string GetProgramFolder();
// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config, else the account's home folder
// + "/.config".
std::string GetUserConfigFolder();
// $XDG_CACHE_HOME when it is an absolute path, else $HOME/.cache, else the account's home folder
// + "/.cache".
std::string GetUserCacheFolder();
// A folder for data all users share ("/var/lib"); the program never writes there.
std::string GetCommonDataFolder();
// The user's documents folder: $XDG_DOCUMENTS_DIR, else the documents entry of the user's
// "user-dirs.dirs", whichever names an existing folder first; else the home folder.
std::string GetDocumentsFolder();

} // namespace VQ::Platform
