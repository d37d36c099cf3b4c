// The reload log's texts: one per outcome, two decimals of milliseconds, each with its line end.
// Which steps the closing entry counts as failed is what a pass logs: tests/e2e/test_reload_log.py.
#include <gtest/gtest.h>

#include "reload/reloadlog.h"

namespace {

TEST(ReloadLog, EntryTextPerOutcome) {
    const struct {
        const char* cause;
        const char* name;
        LoggedOutcome outcome;
        double milliseconds;
        TextPosition position;
        const char* text;
    } cases[] = {
        {"key",
         "clouds.xml",
         LoggedOutcome::ok,
         0.4249,
         {},
         "Reload (key): clouds.xml ok, 0.42 ms\n"},
        {"save",
         "watertune.xml",
         LoggedOutcome::failed,
         0.309,
         {},
         "Reload (save): watertune.xml failed, 0.31 ms\n"},
        {"key",
         "timecycles",
         LoggedOutcome::ok,
         1234.5,
         {},
         "Reload (key): timecycles ok, 1234.50 ms\n"},
        {"compare",
         "timecycle\\w_rain.xml",
         LoggedOutcome::notValidXml,
         0.7,
         {12, 5},
         "Reload (compare): timecycle\\w_rain.xml not valid XML (line 12, column 5)\n"},
        {"key",
         "clouds.xml",
         LoggedOutcome::unreadable,
         0,
         {},
         "Reload (key): clouds.xml in use or unreadable\n"},
        {"key",
         "weather.xml",
         LoggedOutcome::noWeatherEntry,
         0,
         {},
         "Reload (key): weather.xml not reloaded: no weather entry\n"},
        {"key",
         "clouds.xml",
         LoggedOutcome::tooLarge,
         0,
         {},
         "Reload (key): clouds.xml too large to check (over 16 MB)\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reloadLogEntry(c.cause, c.name, c.outcome, c.milliseconds, c.position), c.text);
    }
    EXPECT_EQ(reloadLogClosing("key", 3, 1, 2.0),
              "Reload (key) done: 3 steps, 1 failed, 2.00 ms\n");
    EXPECT_EQ(reloadLogClosing("save", 0, 0, 0.004),
              "Reload (save) done: 0 steps, 0 failed, 0.00 ms\n");
}

} // namespace
