// The plugin folder as seen from the game's current directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "reload/filestate.h"

// Tests the plugin file at `relativePath` (forward slashes, relative to the current directory as
// Windows resolves it at the moment of the call, so any folder name works): opened as an input
// stream, shared with other programs, and closed before the answer. Nothing is read; an empty
// file is readable.
FileState testModFile(const char* relativePath);

// Opens the file as testModFile does and leaves `file` open when the answer is readable, for a
// caller that reads it its own way.
FileState openModFile(const char* relativePath, std::ifstream& file);

// Whether testModFile answers readable.
bool modFileExists(const char* relativePath);

// Reads the whole file into `bytes` (cleared first), opened as testModFile opens it, but never
// more than its first `limit` bytes. A file that opens but cannot be read to its end (or to the
// limit) is unreadable; `bytes` is then empty.
FileState readModFile(const char* relativePath, std::string& bytes, std::size_t limit = SIZE_MAX);
