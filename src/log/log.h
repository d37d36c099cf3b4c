// The plugin's diagnostic log, "./Glowmender.log" in the current directory: truncated and headed
// at every process attach, then one prefixed entry per writer call. Every writer opens, writes
// and closes the file, so no handle outlives a call and each entry has reached the system when
// its writer returns; the file is written in text mode, so each line feed lands as CR LF. A
// writer answers whether it could open the file; no caller needs to look, since a log that cannot
// be written never stops the plugin, and each writer tries its own open again.
//
// Written from the attach sequence and from the script context: at start-up the report, the
// module and the game addresses; while the script runs, the settings' notes and, with
// log_reloads, every pass (reload/reloadlog.h). The attach sequence has ended before the script
// starts, so one copy's entries never overlap.
#pragma once

#include <cstdint>

// Once, first thing at process attach: replaces the file with the header line
// "[time] [INFO] Glowmender.asi (built Mmm dd yyyy hh:mm:ss)" and a ruler of 110 "=".
bool createLogFile();

// "[time] [INFO] " and the text, written unchanged ("%" has no meaning here).
bool logInfo(const char* text);

// "[time] [WARN] " and the text, written unchanged: what went wrong in a reload.
bool logWarn(const char* text);

// "[time] [INFO] " and a UTF-16 text, each code unit written as the byte of the same value;
// a unit above 255 becomes "?".
bool logInfoWide(const wchar_t* text);

// "[time] [INIT] ", "[time] [ERROR] ", "[time] [DEBUG] " and a printf-style body, formatted by
// the Windows C runtime (so %p is sixteen upper-case digits). No line end is added: a caller that
// wants one ends its format with "\n".
bool logInit(const char* format, ...) __attribute__((format(ms_printf, 1, 2)));
bool logError(const char* format, ...) __attribute__((format(ms_printf, 1, 2)));
bool logDebug(const char* format, ...) __attribute__((format(ms_printf, 1, 2)));

// The compiler's build stamp as seconds since 1970, the stamp read as local time; 0 when its
// month is not recognised.
std::int64_t parseBuildTime();
