// What the checker program needs of the system it runs on, one file per platform.
#pragma once

#include <string>
#include <vector>

#include "check/checker.h"

// Files through the folder access of this platform, settings as the plugin reads them here.
const CheckerPlatform& checkerPlatform();

// Whether `path` names an existing folder.
bool isFolder(const std::string& path);

// The folder the program's own file lies in; empty when it cannot be told.
std::string programFolder();

// The process's current directory.
std::string workingFolder();

// The program's arguments after its name, as text the other functions take.
std::vector<std::string> programArguments(int argc, char** argv);

// Writes `bytes` as the whole file at `path`, replacing any file there only once all of it is
// written (a partial write leaves nothing behind). False, with the system's words for why in
// `why`, when it cannot.
bool writeWholeFile(const std::string& path, const std::string& bytes, std::string& why);

// Writes `text` to standard output (`error` false) or standard error, so that every name in it
// shows as it is spelt.
void writeText(const std::string& text, bool error = false);

// Whether the program was started in a console of its own (by a double click), whose input is
// that console, so its window would vanish before its report could be read.
bool consoleOfItsOwn();
