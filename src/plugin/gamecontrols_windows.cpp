#include "plugin/gamecontrols.h"

#include <cstring>

#include "hook/nativecall.h"

namespace {

using native::call;
using native::Native;

constexpr Native<void(const char*)> setWeatherTypeNowPersist{0xED712CA327900C8A};
constexpr Native<void()> clearWeatherTypePersist{0xCCC39339BEF76CF5};
constexpr Native<void(void*, void*, void*)> getCurrWeatherState{0xF3BBE884A14BB413};
constexpr Native<void(std::uint32_t, std::uint32_t, float)> setCurrWeatherState{0x578C752848ECFA0C};
constexpr Native<std::int32_t()> getClockHours{0x25223CA6B4D20B7F};
constexpr Native<std::int32_t()> getClockMinutes{0x13D2B8ADD79640F2};
constexpr Native<void(std::int32_t, std::int32_t, std::int32_t)> setClockTime{0x47C3B5848C3E45D8};
constexpr Native<void(std::int32_t)> pauseClock{0x4055E40BD2DBEC1D};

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
    call(getCurrWeatherState, &slots[0], &slots[1], &slots[2]);
    from = static_cast<std::uint32_t>(slots[0]);
    to = static_cast<std::uint32_t>(slots[1]);
    const auto bits = static_cast<std::uint32_t>(slots[2]);
    std::memcpy(&share, &bits, sizeof share);
}

void setWeatherState(void*, std::uint32_t from, std::uint32_t to, float share) {
    call(setCurrWeatherState, from, to, share);
}

std::int32_t clockHours(void*) {
    return call(getClockHours);
}

std::int32_t clockMinutes(void*) {
    return call(getClockMinutes);
}

void setClock(void*, std::int32_t hour, std::int32_t minute, std::int32_t second) {
    call(setClockTime, hour, minute, second);
}

void pause(void*, bool paused) {
    call(pauseClock, paused ? 1 : 0);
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
