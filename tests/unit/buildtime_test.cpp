// The build stamp: read as local time, shown as the compiler wrote it in every zone, the twelve
// month words and nothing else, and the local epoch for a stamp that cannot be read.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "log/buildtime.h"

namespace {

// Sets the process's time zone for one scope, in the POSIX form that both C runtimes read (the
// Windows one only with three-letter zone names).
class TimeZone {
  public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            saved = old;
            hadZone = true;
        }
        set(zone);
    }
    ~TimeZone() { hadZone ? set(saved.c_str()) : set(nullptr); }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

  private:
    static void set(const char* zone) {
#ifdef _WIN32
        _putenv_s("TZ", zone != nullptr ? zone : "");
        _tzset();
#else
        zone != nullptr ? setenv("TZ", zone, 1) : unsetenv("TZ");
        tzset();
#endif
    }
    std::string saved;
    bool hadZone = false;
};

struct StampCase {
    const char* date;
    const char* time;
    std::int64_t utcSeconds; // the stamp read as UTC
    const char* shown;
};

const StampCase stamps[] = {
    {"Jan  5 2017", "00:00:00", 1483574400, "Jan 05 2017 00:00:00"},
    {"Feb 29 2016", "23:59:59", 1456790399, "Feb 29 2016 23:59:59"},
    {"Mar  1 2016", "12:00:00", 1456833600, "Mar 01 2016 12:00:00"},
    {"Apr 30 2018", "06:30:15", 1525069815, "Apr 30 2018 06:30:15"},
    {"May  9 2019", "17:07:34", 1557421654, "May 09 2019 17:07:34"},
    {"Jun 15 2020", "08:00:01", 1592208001, "Jun 15 2020 08:00:01"},
    {"Jul  4 2021", "21:45:00", 1625435100, "Jul 04 2021 21:45:00"},
    {"Aug 31 2022", "10:10:10", 1661940610, "Aug 31 2022 10:10:10"},
    {"Sep 15 2017", "17:07:34", 1505495254, "Sep 15 2017 17:07:34"},
    {"Oct  1 2023", "01:02:03", 1696122123, "Oct 01 2023 01:02:03"},
    {"Nov 11 2024", "11:11:11", 1731323471, "Nov 11 2024 11:11:11"},
    {"Dec 22 2026", "09:58:01", 1797933481, "Dec 22 2026 09:58:01"},
    {"Jan 19 2038", "03:14:08", 2147483648, "Jan 19 2038 03:14:08"},
};

TEST(BuildStamp, EveryMonthReadsAsLocalTimeInUtc) {
    TimeZone zone("UTC0");
    for (const StampCase& c : stamps) {
        EXPECT_EQ(buildStampSeconds(c.date, c.time), c.utcSeconds) << c.date << " " << c.time;
    }
}

TEST(BuildStamp, IsReadAsLocalTimeOfTheMachine) {
    struct ZoneCase {
        const char* zone;
        std::int64_t offsetEast; // seconds ahead of UTC on the stamp's date
    };
    const ZoneCase zones[] = {
        {"JST-9", 9 * 3600},
        {"NZT-12", 12 * 3600},
        {"HST10", -10 * 3600},
#ifndef _WIN32
        // Summer time applies on 15 September: the zone's rules decide, not a fixed flag. (The
        // Windows runtime takes the rules of a TZ variable from whatever zone it read before, so
        // a test cannot pin them there.)
        {"CET-1CEST,M3.5.0,M10.5.0/3", 2 * 3600},
#endif
    };
    for (const ZoneCase& z : zones) {
        TimeZone zone(z.zone);
        EXPECT_EQ(buildStampSeconds("Sep 15 2017", "17:07:34"), 1505495254 - z.offsetEast)
            << z.zone;
    }
}

// The header shows the stamp as the compiler wrote it, on any machine.
TEST(BuildStamp, ShowsAsWrittenInZonesFarFromUtc) {
    for (const char* name : {"UTC0", "JST-9", "NZT-12", "HST10", "CET-1CEST,M3.5.0,M10.5.0/3"}) {
        TimeZone zone(name);
        for (const StampCase& c : stamps) {
            EXPECT_EQ(buildTimeText(buildStampSeconds(c.date, c.time)), c.shown)
                << name << ": " << c.date << " " << c.time;
        }
    }
}

TEST(BuildStamp, FillsALocalCalendarRecordWithSummerTimeLeftOpen) {
    std::tm calendar{};
    ASSERT_TRUE(parseBuildStamp("Feb  3 2021", "04:05:06", calendar));
    EXPECT_EQ(calendar.tm_year, 121);
    EXPECT_EQ(calendar.tm_mon, 1);
    EXPECT_EQ(calendar.tm_mday, 3);
    EXPECT_EQ(calendar.tm_hour, 4);
    EXPECT_EQ(calendar.tm_min, 5);
    EXPECT_EQ(calendar.tm_sec, 6);
    EXPECT_EQ(calendar.tm_isdst, -1);
}

TEST(BuildStamp, UnknownMonthGivesZeroAndLeavesTheRecordAlone) {
    for (const char* date : {"jan 05 2017", "JAN 05 2017", "January 5 2017", "Sept 15 2017",
                             "Ja 05 2017", "Janx 05 2017", "", "   ", "05 Jan 2017"}) {
        EXPECT_EQ(buildStampSeconds(date, "17:07:34"), 0) << '"' << date << '"';
        std::tm calendar{};
        calendar.tm_mday = 77;
        EXPECT_FALSE(parseBuildStamp(date, "17:07:34", calendar)) << '"' << date << '"';
        EXPECT_EQ(calendar.tm_mday, 77) << '"' << date << '"';
    }
}

TEST(BuildStamp, ZeroShowsAsTheEpochInLocalTime) {
    const struct {
        const char* zone;
        const char* shown;
    } cases[] = {
        {"UTC0", "Jan 01 1970 00:00:00"},
        {"JST-9", "Jan 01 1970 09:00:00"},
        {"HST10", "Dec 31 1969 14:00:00"},
    };
    for (const auto& c : cases) {
        TimeZone zone(c.zone);
        EXPECT_EQ(buildTimeText(buildStampSeconds("Foo 15 2017", "17:07:34")), c.shown) << c.zone;
    }
}

TEST(BuildStamp, UnconvertibleValuesShowAsUnknown) {
    TimeZone zone("JST-9");
    EXPECT_EQ(buildTimeText(-1), "unknown");
    EXPECT_EQ(buildTimeText(std::numeric_limits<std::int64_t>::max()), "unknown");
}

TEST(LocalTimeText, FormatsInTheProcessZone) {
    const std::int64_t moment = 1505495254; // 2017-09-15 17:07:34 UTC
    {
        TimeZone zone("JST-9");
        EXPECT_EQ(localTimeText(moment, "%Y-%m-%d %H:%M:%S"), "2017-09-16 02:07:34");
    }
    {
        TimeZone zone("HST10");
        EXPECT_EQ(localTimeText(moment, "%Y-%m-%d %H:%M:%S"), "2017-09-15 07:07:34");
    }
}

} // namespace
