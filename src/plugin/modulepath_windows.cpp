#include "plugin/modulepath.h"

#include <windows.h>

std::string modulePath(HMODULE module) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    path[MAX_PATH - 1] = '\0'; // a truncated path is not terminated on every Windows
    return path;
}
