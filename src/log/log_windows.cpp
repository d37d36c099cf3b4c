#include "log/log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

#include "log/buildtime.h"

namespace {

constexpr char logPath[] = "./Glowmender.log";

std::string timeOfWriting() {
    return localTimeText(static_cast<std::int64_t>(std::time(nullptr)), "%Y-%m-%d %H:%M:%S");
}

// Opens the log for one entry and writes its prefix; null when the file cannot be opened.
std::FILE* openEntry(const char* kind) {
    const std::string now = timeOfWriting();
    std::FILE* file = std::fopen(logPath, "a");
    if (file != nullptr) {
        std::fprintf(file, "[%s] [%s] ", now.c_str(), kind);
    }
    return file;
}

// MinGW's C++ mode routes printf to its own formatter; the log formats with the Windows C runtime
// instead, whose rendering of %p the INIT line promises.
bool formattedEntry(const char* kind, const char* format, std::va_list values) {
    std::FILE* file = openEntry(kind);
    if (file == nullptr) {
        return false;
    }
    __ms_vfprintf(file, format, values);
    std::fclose(file);
    return true;
}

} // namespace

std::int64_t parseBuildTime() {
    return buildStampSeconds(__DATE__, __TIME__);
}

bool createLogFile() {
    std::FILE* file = std::fopen(logPath, "w");
    if (file == nullptr) {
        return false;
    }
    const std::string now = timeOfWriting();
    const std::string built = buildTimeText(parseBuildTime());
    std::fprintf(file, "[%s] [INFO] Glowmender.asi (built %s)\n", now.c_str(), built.c_str());
    std::fprintf(file, "%s\n", std::string(110, '=').c_str());
    std::fclose(file);
    return true;
}

bool logInfo(const char* text) {
    std::FILE* file = openEntry("INFO");
    if (file == nullptr) {
        return false;
    }
    std::fputs(text, file);
    std::fclose(file);
    return true;
}

bool logWarn(const char* text) {
    std::FILE* file = openEntry("WARN");
    if (file == nullptr) {
        return false;
    }
    std::fputs(text, file);
    std::fclose(file);
    return true;
}

bool logInfoWide(const wchar_t* text) {
    std::FILE* file = openEntry("INFO");
    if (file == nullptr) {
        return false;
    }
    std::string narrow;
    for (const wchar_t* unit = text; *unit != L'\0'; ++unit) {
        narrow += *unit <= 0xFF ? static_cast<char>(*unit) : '?';
    }
    std::fputs(narrow.c_str(), file);
    std::fclose(file);
    return true;
}

bool logInit(const char* format, ...) {
    std::va_list values;
    va_start(values, format);
    const bool opened = formattedEntry("INIT", format, values);
    va_end(values);
    return opened;
}

bool logError(const char* format, ...) {
    std::va_list values;
    va_start(values, format);
    const bool opened = formattedEntry("ERROR", format, values);
    va_end(values);
    return opened;
}

bool logDebug(const char* format, ...) {
    std::va_list values;
    va_start(values, format);
    const bool opened = formattedEntry("DEBUG", format, values);
    va_end(values);
    return opened;
}
