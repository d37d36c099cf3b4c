// The plugin folder as seen from the game's current directory.
#pragma once

#include <string>

// The process's current directory; empty when it cannot be read or does not fit 259 characters.
std::string currentDirectory();

// Whether the plugin file at `relativePath` (forward slashes, under the current directory, read
// anew on every call) can be opened for reading. Nothing is read; an empty file is present.
bool modFileExists(const char* relativePath);
