#include "log/buildtime.h"

#include <sstream>
#include <string_view>

namespace {

constexpr std::string_view monthWords[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

bool parseBuildStamp(const char* date, const char* time, std::tm& calendar) {
    std::istringstream dateStream(date);
    std::string monthWord;
    int day = 0;
    int year = 0;
    dateStream >> monthWord >> day >> year;

    int month = 0;
    for (int i = 0; i < 12; ++i) {
        if (monthWord == monthWords[i]) {
            month = i + 1;
            break;
        }
    }
    if (month == 0) {
        return false;
    }

    std::string clock(time);
    for (char& c : clock) {
        if (c == ':') {
            c = ' ';
        }
    }
    std::istringstream clockStream(clock);
    int hour = 0;
    int minute = 0;
    int second = 0;
    clockStream >> hour >> minute >> second;

    calendar = std::tm{};
    calendar.tm_sec = second;
    calendar.tm_min = minute;
    calendar.tm_hour = hour;
    calendar.tm_mday = day;
    calendar.tm_mon = month - 1;
    calendar.tm_year = year - 1900;
    calendar.tm_wday = 0;
    calendar.tm_yday = 0;
    calendar.tm_isdst = -1;
    return true;
}

std::int64_t buildStampSeconds(const char* date, const char* time) {
    std::tm calendar{};
    if (!parseBuildStamp(date, time, calendar)) {
        return 0;
    }
    return static_cast<std::int64_t>(std::mktime(&calendar));
}

std::string localTimeText(std::int64_t seconds, const char* format) {
    const auto value = static_cast<std::time_t>(seconds);
    if (static_cast<std::int64_t>(value) != seconds) {
        return {};
    }
    const std::tm* local = std::localtime(&value);
    if (local == nullptr) {
        return {};
    }
    char text[80];
    // The callers pass their own literal formats; strftime cannot check one that is passed on.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const std::size_t length = std::strftime(text, sizeof text, format, local);
#pragma GCC diagnostic pop
    return std::string(text, length);
}

std::string buildTimeText(std::int64_t seconds) {
    if (seconds == -1) {
        return "unknown";
    }
    std::string text = localTimeText(seconds, "%b %d %Y %H:%M:%S");
    return text.empty() ? "unknown" : text;
}
