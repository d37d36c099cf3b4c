#include "plugin/gamecontrols.h"

#include <cstring>

#include "plugin/nativecall.h"

namespace {

using native::call;

constexpr std::uint64_t setWeatherTypeNowPersist = 0xED712CA327900C8A;
constexpr std::uint64_t clearWeatherTypePersist = 0xCCC39339BEF76CF5;
constexpr std::uint64_t getCurrWeatherState = 0xF3BBE884A14BB413;
constexpr std::uint64_t setCurrWeatherState = 0x578C752848ECFA0C;
constexpr std::uint64_t getClockHours = 0x25223CA6B4D20B7F;
constexpr std::uint64_t getClockMinutes = 0x13D2B8ADD79640F2;
constexpr std::uint64_t setClockTime = 0x47C3B5848C3E45D8;
constexpr std::uint64_t pauseClock = 0x4055E40BD2DBEC1D;

std::int32_t resultOf(const std::uint64_t* result) {
    std::int32_t value;
    std::memcpy(&value, result, sizeof value);
    return value;
}

void weatherNowPersist(void*, const char* name) {
    call(setWeatherTypeNowPersist, name);
}

void clearPersist(void*) {
    call(clearWeatherTypePersist);
}

void weatherState(void*, std::uint32_t& from, std::uint32_t& to, float& share) {
    // The game writes a 32-bit value through each address: three zeroed 64-bit slots, of which
    // the low halves are read.
    alignas(8) std::uint64_t slots[3] = {};
    call(getCurrWeatherState, static_cast<const void*>(&slots[0]),
         static_cast<const void*>(&slots[1]), static_cast<const void*>(&slots[2]));
    from = static_cast<std::uint32_t>(slots[0]);
    to = static_cast<std::uint32_t>(slots[1]);
    const auto bits = static_cast<std::uint32_t>(slots[2]);
    std::memcpy(&share, &bits, sizeof share);
}

void setWeatherState(void*, std::uint32_t from, std::uint32_t to, float share) {
    call(setCurrWeatherState, from, to, share);
}

std::int32_t clockHours(void*) {
    return resultOf(call(getClockHours));
}

std::int32_t clockMinutes(void*) {
    return resultOf(call(getClockMinutes));
}

void setClock(void*, std::int32_t hour, std::int32_t minute, std::int32_t second) {
    call(setClockTime, hour, minute, second);
}

void pause(void*, bool paused) {
    call(pauseClock, std::int32_t{paused ? 1 : 0});
}

} // namespace

GameControls gameControls() {
    GameControls controls;
    controls.setWeatherNowPersist = weatherNowPersist;
    controls.clearWeatherPersist = clearPersist;
    controls.weatherState = weatherState;
    controls.setWeatherState = setWeatherState;
    controls.clockHours = clockHours;
    controls.clockMinutes = clockMinutes;
    controls.setClock = setClock;
    controls.pauseClock = pause;
    return controls;
}
