// What a test of one plugin file found.
#pragma once

enum class FileState {
    absent,     // no such file (a folder of that name counts as none)
    unreadable, // there, but it cannot be opened for reading (held with no sharing, no rights)
    readable,
};
