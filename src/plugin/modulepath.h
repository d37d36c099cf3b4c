#pragma once

#include <windows.h>

#include <string>

// The full path of a module, the process's main module by default (for the attach line of the
// log), in ANSI text.
std::string modulePath(HMODULE module = nullptr);
