// Holding the weather and the hour on what is being edited: a save of one weather's timecycle
// shows that weather and holds it (follow_weather), the hour keys step the clock by whole hours
// and hold it, the day key plays the whole day on the held clock, and the release key lets go of
// both and gives back what the game showed before the first hold. The game is reached through its
// public natives (GameControls); free of Windows, so tested natively with a game of the test's own.
#pragma once

#include <cstdint>
#include <string>

#include "host/host.h"
#include "reload/steps.h"

// The game's clock and weather, as its natives offer them. Script context only.
struct GameControls {
    void* user = nullptr;
    // SET_WEATHER_TYPE_NOW_PERSIST: the weather at once, held until cleared.
    void (*setWeatherNowPersist)(void* user, const char* name) = nullptr;
    // CLEAR_WEATHER_TYPE_PERSIST.
    void (*clearWeatherPersist)(void* user) = nullptr;
    // GET_CURR_WEATHER_STATE and SET_CURR_WEATHER_STATE: two weather hashes and the second's
    // share of what shows.
    void (*weatherState)(void* user, std::uint32_t& from, std::uint32_t& to,
                         float& share) = nullptr;
    void (*setWeatherState)(void* user, std::uint32_t from, std::uint32_t to,
                            float share) = nullptr;
    // GET_CLOCK_HOURS, GET_CLOCK_MINUTES, SET_CLOCK_TIME, PAUSE_CLOCK.
    std::int32_t (*clockHours)(void* user) = nullptr;
    std::int32_t (*clockMinutes)(void* user) = nullptr;
    void (*setClock)(void* user, std::int32_t hour, std::int32_t minute,
                     std::int32_t second) = nullptr;
    void (*pauseClock)(void* user, bool paused) = nullptr;
};

// A whole day played in this long: one game hour a second.
inline constexpr double dayPlayMs = 24 * 1000;

struct Holds {
    GameControls game;
    const Host* host = nullptr;
    std::uint32_t releaseKey = 0; // named in the messages
    std::uint32_t dayKey = 0;

    // What the game showed before the first hold of each, given back at the release.
    bool weatherHeld = false;
    std::string heldWeather; // "RAIN"
    std::uint32_t keptFrom = 0;
    std::uint32_t keptTo = 0;
    float keptShare = 0;
    bool clockHeld = false;
    std::int32_t heldHour = 0;
    std::int32_t keptHour = 0;
    std::int32_t keptMinute = 0;
    // A day being played on the held clock: since when (Host::milliseconds), from what second of
    // the day.
    bool dayPlaying = false;
    double dayBegan = 0;
    std::int32_t dayFrom = 0;
};

// The weather a timecycle file is of, in capitals as the game names it ("RAIN" of
// timecycle\w_rain.xml); empty for a file that is no timecycle.
std::string weatherOfFile(std::size_t file);

// follow_weather's hook: a save pass that hands the game new bytes of exactly one weather's
// timecycle shows that weather, held, with "~b~Showing RAIN~w~ (held; F11 lets go)" after the
// pass's own messages (not again for the weather held already).
ReloadHooks followWeatherHooks(Holds& holds);

// A release of the hour key (`forward`) or the hour back key: the next or previous whole hour,
// held, with "~b~06:00~w~ (held; F11 lets go)". A day being played stops, and the step is from
// the hour it had reached.
void stepHour(Holds& holds, bool forward);

// A release of the day key at `now` (Host::milliseconds): the day is played from the hour and
// minute the clock shows, held, with "~b~Playing the day~w~ (F5 stops; F11 lets go)"; while it
// plays, it stops where it is, held, saying nothing.
void playDay(Holds& holds, double now);

// Every tick while a day plays: the clock held at the time of day `now` has reached, one game
// hour a second; once the whole day went by, held at the time it began from, and the day ends.
void advanceDay(Holds& holds, double now);

// A release of the release key: a day being played stops, the clock runs again from the hour
// and minute it had, the weather goes back to what it was, with "~b~Weather and hour let go~w~";
// nothing when nothing is held.
void releaseHolds(Holds& holds);

// The game loaded a save, which brings its own weather and hour: a day being played stops, what
// is held is let go, and nothing kept is given back (the clock runs on from the save's hour, the
// weather is the save's). Says nothing.
void forgetHolds(Holds& holds);
