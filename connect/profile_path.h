#pragma once

#include <string>

// Where the profile file lives. A working folder that holds an "Orrery.ini"
// keeps using it (set-ups made that way, and the sandbox, go on working);
// otherwise the file is "Orrery.ini" in the user's configuration folder:
// $XDG_CONFIG_HOME/orrery, or ~/.config/orrery when that variable is unset,
// empty or not an absolute path. With neither a usable variable nor a home
// folder, the working folder's file is used after all.
//
// workDir, xdgConfigHome and home are the values as the process has them
// (an empty text for an unset variable). Only the working folder's file is
// looked at on disk.
std::string ProfileFilePath(const std::string& workDir, const std::string& xdgConfigHome,
                            const std::string& home);

// The rule applied to this process's working folder and environment, at the
// moment of the call (opening a file moves the working folder).
std::string CurrentProfileFilePath();

// The user's configuration folder of the program: $XDG_CONFIG_HOME/orrery,
// or ~/.config/orrery when that variable is unset, empty or not absolute;
// empty when there is neither.
std::string ConfigFolder(const std::string& xdgConfigHome, const std::string& home);
std::string CurrentConfigFolder();

// Creates the folder of the profile file when it is missing, with its missing
// parents, each readable by its owner alone (mode 700); existing folders are
// left as they are. Returns an empty text on success, else the reason.
std::string MakeProfileFolder(const std::string& profileFile);
