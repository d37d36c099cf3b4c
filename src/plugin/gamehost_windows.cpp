#include "plugin/gamehost.h"

#include <windows.h>

#include "log/log.h"
#include "reload/notify.h"

namespace {

std::uint32_t tickCount(void*) {
    return GetTickCount();
}

double performanceMilliseconds(void*) {
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

void postToFeed(void*, const char* message) {
    showNotification("%s", message);
}

void writeLog(void*, LogLevel level, const char* text) {
    if (level == LogLevel::warning) {
        logWarn(text);
    } else {
        logInfo(text);
    }
}

} // namespace

Host gameHost() {
    Host host;
    host.folder = systemFolderAccess();
    host.ticks = tickCount;
    host.clock = performanceMilliseconds;
    host.post = postToFeed;
    host.log = writeLog;
    return host;
}
