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

// One entry: the file opened for appending, the prefix of its kind, the body `write` puts after
// it, the file closed. False, with nothing written, when the file cannot be opened.
template <typename Body> bool writeEntry(const char* kind, Body write) {
    const std::string now = timeOfWriting();
    std::FILE* file = std::fopen(logPath, "a");
    if (file == nullptr) {
        return false;
    }
    std::fprintf(file, "[%s] [%s] ", now.c_str(), kind);
    write(file);
    std::fclose(file);
    return true;
}

// MinGW's C++ mode routes printf to its own formatter; the log formats with the Windows C runtime
// instead, whose rendering of %p the INIT line promises.
bool formattedEntry(const char* kind, const char* format, std::va_list values) {
    return writeEntry(kind, [&](std::FILE* file) { __ms_vfprintf(file, format, values); });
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
    return writeEntry("INFO", [&](std::FILE* file) { std::fputs(text, file); });
}

bool logWarn(const char* text) {
    return writeEntry("WARN", [&](std::FILE* file) { std::fputs(text, file); });
}

bool logInfoWide(const wchar_t* text) {
    return writeEntry("INFO", [&](std::FILE* file) {
        std::string narrow;
        for (const wchar_t* unit = text; *unit != L'\0'; ++unit) {
            narrow += *unit <= 0xFF ? static_cast<char>(*unit) : '?';
        }
        std::fputs(narrow.c_str(), file);
    });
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
