// Placeholder until the log lands: every writer reports that nothing was written.
#include "log/log.h"

bool createLogFile() { return false; }
bool logInfo(const char*) { return false; }
bool logInfoWide(const wchar_t*) { return false; }
bool logInit(const char*, ...) { return false; }
bool logError(const char*, ...) { return false; }
bool logDebug(const char*, ...) { return false; }
std::int64_t parseBuildTime() { return 0; }
