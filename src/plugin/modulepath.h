#pragma once

#include <string>

// The full path of the process's main module, for the attach line of the log.
std::string modulePath();
