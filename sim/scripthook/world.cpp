// The game's clock and weather, as small as the plugin needs them and no smaller: a clock that
// runs one game minute a frame unless paused, and a weather that drifts through a fixed cycle,
// one change every N frames, unless persisted. The natives read them, or change them and say so
// ("game: ..."); results go through the addresses the plugin pushed, four bytes each, as the game
// writes them. A run that never asks about them records nothing of them, so every transcript of
// a plugin that does not use them stays as it was.
#define SIM_HOOK_BUILD
#include "simhook.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/transcript_text.h"
#include "natives.h"

namespace standin {
namespace {

// The fifteen weathers, in the order the stand-in's weather drifts through them.
const char* const weathers[] = {"EXTRASUNNY", "CLEAR",    "CLOUDS",    "SMOG",     "FOGGY",
                                "OVERCAST",   "RAIN",     "THUNDER",   "CLEARING", "NEUTRAL",
                                "SNOW",       "BLIZZARD", "SNOWLIGHT", "XMAS",     "HALLOWEEN"};
constexpr int weatherCount = sizeof weathers / sizeof weathers[0];
constexpr int secondsPerDay = 24 * 60 * 60;

// The game's name hash (as GET_HASH_KEY computes it): Jenkins' one-at-a-time hash of the name
// in lower case.
std::uint32_t nameHash(const char* name) {
    std::uint32_t hash = 0;
    for (const char* c = name; *c != '\0'; ++c) {
        const char lower = *c >= 'A' && *c <= 'Z' ? static_cast<char>(*c - 'A' + 'a') : *c;
        hash += static_cast<unsigned char>(lower);
        hash += hash << 10;
        hash ^= hash >> 6;
    }
    hash += hash << 3;
    hash ^= hash >> 11;
    hash += hash << 15;
    return hash;
}

int weatherOfHash(std::uint32_t hash) {
    for (int i = 0; i < weatherCount; ++i) {
        if (nameHash(weathers[i]) == hash) {
            return i;
        }
    }
    return -1;
}

int next(int weather) {
    return (weather + 1) % weatherCount;
}

struct World {
    int seconds = 12 * 60 * 60; // into the day
    bool clockHeld = false;
    int from = 1; // CLEAR, blending into
    int to = 2;   // CLOUDS
    unsigned framesIntoChange = 0;
    bool weatherHeld = false;
    unsigned driftFrames = 40; // a change takes this many frames; 0: the weather never drifts
    // A native or a scenario asked about the clock or the weather: from then on its changes are
    // recorded, drifts too, and the run ends with how they stand.
    bool recorded = false;
};
World world;

float share() {
    return world.driftFrames == 0
               ? 0.0f
               : static_cast<float>(world.framesIntoChange) / static_cast<float>(world.driftFrames);
}

std::string clockText(bool withSeconds) {
    const int s = world.seconds;
    return withSeconds ? format("%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60)
                       : format("%02d:%02d", s / 3600, s / 60 % 60);
}

std::string weatherText() {
    return world.from == world.to
               ? std::string(weathers[world.from])
               : format("%s to %s at %.2f", weathers[world.from], weathers[world.to], share());
}

std::string weatherName(std::uint32_t hash) {
    const int weather = weatherOfHash(hash);
    return weather >= 0 ? weathers[weather] : format("0x%08X", hash);
}

void recordChange(const std::string& what) {
    record("game: " + what);
}

// Every clock and weather native: the count of its arguments, and it turns recording on.
bool take(const NativeArguments& arguments, std::size_t count, std::string& problem) {
    world.recorded = true;
    problem = expectArguments(arguments, count);
    return problem.empty();
}

void answerInt(std::int32_t value) {
    std::memcpy(resultBlock(), &value, sizeof value);
}

std::string getClockHours(const NativeArguments& arguments) {
    std::string problem;
    if (!take(arguments, 0, problem)) {
        return "clock.hours" + problem;
    }
    answerInt(world.seconds / 3600);
    return {};
}

std::string getClockMinutes(const NativeArguments& arguments) {
    std::string problem;
    if (!take(arguments, 0, problem)) {
        return "clock.minutes" + problem;
    }
    answerInt(world.seconds / 60 % 60);
    return {};
}

std::string setClockTime(const NativeArguments& arguments) {
    std::string notes;
    if (!take(arguments, 3, notes)) {
        return "clock.set" + notes;
    }
    const std::int32_t hour = intArgument(arguments, 0, notes);
    const std::int32_t minute = intArgument(arguments, 1, notes);
    const std::int32_t second = intArgument(arguments, 2, notes);
    const std::string call = format("clock.set(%d, %d, %d)", hour, minute, second);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return call + notes + " [not a time of day: ignored]";
    }
    const int seconds = (hour * 60 + minute) * 60 + second;
    if (seconds != world.seconds) {
        world.seconds = seconds;
        recordChange("clock set to " + clockText(true) +
                     (world.clockHeld ? ", held" : ", running"));
    }
    return notes.empty() ? std::string() : call + notes;
}

std::string pauseClock(const NativeArguments& arguments) {
    std::string notes;
    if (!take(arguments, 1, notes)) {
        return "clock.pause" + notes;
    }
    const bool hold = low32(arguments, 0, notes) != 0;
    if (hold != world.clockHeld) {
        world.clockHeld = hold;
        recordChange(hold ? "clock " + clockText(true) + " held"
                          : "clock runs from " + clockText(true));
    }
    return notes.empty() ? std::string() : format("clock.pause(%d)", hold) + notes;
}

std::string setWeatherTypeNowPersist(const NativeArguments& arguments) {
    std::string problem;
    if (!take(arguments, 1, problem)) {
        return "weather.persist" + problem;
    }
    const char* name = textAt(arguments[0]);
    const int weather = name == nullptr ? -1 : weatherOfHash(nameHash(name));
    if (weather < 0) {
        return "weather.persist(" + describeText(arguments[0]) + ") [not a weather: ignored]";
    }
    if (!world.weatherHeld || world.from != weather || world.to != weather ||
        world.framesIntoChange != 0) {
        world.from = world.to = weather;
        world.framesIntoChange = 0;
        world.weatherHeld = true;
        recordChange("weather " + std::string(weathers[weather]) + " held");
    }
    return {};
}

std::string clearWeatherTypePersist(const NativeArguments& arguments) {
    std::string problem;
    if (!take(arguments, 0, problem)) {
        return "weather.clearPersist" + problem;
    }
    if (world.weatherHeld) {
        world.weatherHeld = false;
        if (world.to == world.from) {
            world.to = next(world.from);
            world.framesIntoChange = 0;
        }
        recordChange("weather persistence cleared");
    }
    return {};
}

// Three addresses of 32-bit results: the weather hash blended from, the one blended into, and
// the float share of the second. The plugin pushes 8-byte-aligned slots; the game writes four
// bytes through each and leaves the rest of a slot alone.
std::string getCurrWeatherState(const NativeArguments& arguments) {
    std::string problem;
    if (!take(arguments, 3, problem)) {
        return "weather.getState" + problem;
    }
    const float part = share();
    std::uint32_t values[3] = {nameHash(weathers[world.from]), nameHash(weathers[world.to]), 0};
    std::memcpy(&values[2], &part, sizeof part);
    std::string notes;
    for (int i = 0; i < 3; ++i) {
        void* target = reinterpret_cast<void*>(static_cast<std::uintptr_t>(arguments[i]));
        if (!isWritable(target, sizeof values[i])) {
            notes += format(" [address %d %s: not written]", i + 1,
                            target == nullptr ? "is null" : "cannot be written");
            continue;
        }
        if (arguments[i] % 8 != 0) {
            notes += format(" [address %d is not aligned to 8 bytes]", i + 1);
        }
        std::memcpy(target, &values[i], sizeof values[i]);
    }
    if (notes.empty()) {
        return {};
    }
    std::string call = "weather.getState(";
    for (int i = 0; i < 3; ++i) {
        const void* target =
            reinterpret_cast<const void*>(static_cast<std::uintptr_t>(arguments[i]));
        call += (i == 0 ? "" : ", ") + (target == nullptr ? std::string("null") : whereIs(target));
    }
    return call + ")" + notes;
}

std::string setCurrWeatherState(const NativeArguments& arguments) {
    std::string notes;
    if (!take(arguments, 3, notes)) {
        return "weather.setState" + notes;
    }
    const std::uint32_t fromHash = low32(arguments, 0, notes);
    const std::uint32_t toHash = low32(arguments, 1, notes);
    const float part = floatArgument(arguments, 2, notes);
    const int from = weatherOfHash(fromHash);
    const int to = weatherOfHash(toHash);
    const std::string call = format("weather.setState(%s, %s, %.2f)", weatherName(fromHash).c_str(),
                                    weatherName(toHash).c_str(), part);
    if (from < 0 || to < 0) {
        return call + notes + " [not a weather: ignored]";
    }
    if (!(part >= 0.0f && part <= 1.0f)) {
        return call + notes + " [share outside 0 to 1: ignored]";
    }
    const unsigned frames =
        static_cast<unsigned>(std::lround(part * static_cast<float>(world.driftFrames)));
    if (from != world.from || to != world.to || frames != world.framesIntoChange) {
        world.from = from;
        world.to = to;
        world.framesIntoChange = frames;
        recordChange(format("weather state %s to %s at %.2f", weathers[from], weathers[to], part) +
                     (world.weatherHeld ? ", held" : ""));
    }
    return notes.empty() ? std::string() : call + notes;
}

std::string worldStatus() {
    return "weather " + weatherText() + (world.weatherHeld ? " held" : "") + ", " +
           clockText(false) + (world.clockHeld ? " held" : " running");
}

} // namespace

void advanceWorld() {
    if (!world.clockHeld) {
        world.seconds = (world.seconds + 60) % secondsPerDay;
    }
    if (world.weatherHeld || world.driftFrames == 0 ||
        ++world.framesIntoChange < world.driftFrames) {
        return;
    }
    if (world.to == world.from) {
        world.to = next(world.from);
    }
    world.from = world.to;
    world.to = next(world.from);
    world.framesIntoChange = 0;
    if (world.recorded) {
        recordChange("weather drifts to " + std::string(weathers[world.from]));
    }
}

void addWorldNatives(NativeTable& table) {
    table[0x25223CA6B4D20B7Full] = getClockHours;
    table[0x13D2B8ADD79640F2ull] = getClockMinutes;
    table[0x47C3B5848C3E45D8ull] = setClockTime;
    table[0x4055E40BD2DBEC1Dull] = pauseClock;
    table[0xED712CA327900C8Aull] = setWeatherTypeNowPersist;
    table[0xCCC39339BEF76CF5ull] = clearWeatherTypePersist;
    table[0xF3BBE884A14BB413ull] = getCurrWeatherState;
    table[0x578C752848ECFA0Cull] = setCurrWeatherState;
}

} // namespace standin

using namespace standin;

SIM_HOOK_API BOOL simSetClock(int hour, int minute) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) {
        return FALSE;
    }
    world.seconds = (hour * 60 + minute) * 60;
    return TRUE;
}

SIM_HOOK_API BOOL simSetWeather(const char* name) {
    const int weather = name == nullptr ? -1 : weatherOfHash(nameHash(name));
    if (weather < 0) {
        return FALSE;
    }
    world.from = weather;
    world.to = next(weather);
    world.framesIntoChange = 0;
    return TRUE;
}

SIM_HOOK_API void simSetWeatherDrift(unsigned frames) {
    world.driftFrames = frames;
    world.framesIntoChange = 0;
}

SIM_HOOK_API void simRecordWorld() {
    world.recorded = true;
}

SIM_HOOK_API BOOL simWorldStatus(char* text, unsigned size) {
    const std::string status = worldStatus();
    if (size != 0) {
        std::snprintf(text, size, "%s", status.c_str());
    }
    return world.recorded ? TRUE : FALSE;
}
