#include "plugin/holds.h"

#include <algorithm>
#include <cstdio>

#include "settings/keynames.h"

namespace {

constexpr std::int32_t secondsPerDay = 24 * 60 * 60;

std::string heldSuffix(const Holds& holds) {
    return "~w~ (held; " + keyDisplayName(holds.releaseKey) + " lets go)";
}

void keepWeather(Holds& holds) {
    if (!holds.weatherHeld) {
        holds.game.weatherState(holds.game.user, holds.keptFrom, holds.keptTo, holds.keptShare);
        holds.weatherHeld = true;
    }
}

// What the clock showed before the first hold of it, and the clock held from now on.
void keepClock(Holds& holds) {
    GameControls& game = holds.game;
    if (!holds.clockHeld) {
        holds.keptHour = game.clockHours(game.user);
        holds.keptMinute = game.clockMinutes(game.user);
        holds.heldHour = holds.keptHour;
        holds.clockHeld = true;
    }
}

void setDayClock(Holds& holds, std::int32_t second) {
    holds.heldHour = second / 3600;
    holds.game.setClock(holds.game.user, second / 3600, second / 60 % 60, second % 60);
}

void passEnded(void* user, const ReloadPass& pass, FileMask newBytes) {
    // A weather follows what the modder saves; a key, a comparison or a previous save does not
    // move it.
    if (pass.cause != ReloadCause::save || pass.mode != ReloadMode::pluginFiles) {
        return;
    }
    Holds& holds = *static_cast<Holds*>(user);
    // The files saved since the last pass: the game reloads the whole table, so the pass hands
    // over the others too, and one never handed over before has new bytes without being saved.
    const FileMask saved = newBytes & pass.changed;
    std::string weather;
    for (std::size_t i = 0; i < passFileCount; ++i) {
        if ((saved & fileBit(i)) == 0 || weatherOfFile(i).empty()) {
            continue;
        }
        if (!weather.empty()) {
            return; // several weathers changed: which to show is not for the plugin to guess
        }
        weather = weatherOfFile(i);
    }
    if (weather.empty()) {
        return;
    }
    keepWeather(holds);
    // Switched again for the weather held already: something else may have changed it since.
    holds.game.setWeatherNowPersist(holds.game.user, weather.c_str());
    if (weather != holds.heldWeather) {
        holds.heldWeather = weather;
        holds.host->postMessage("~b~Showing " + weather + heldSuffix(holds));
    }
}

} // namespace

std::string weatherOfFile(std::size_t file) {
    if (file >= passFileCount || stepOfFile(file) != timecycleStep) {
        return {};
    }
    // "Glowmender/timecycle/w_rain.xml": the part between "w_" and ".xml".
    const std::string path = passFiles[file].path;
    const std::size_t start = path.rfind("/w_") + 3;
    std::string weather = path.substr(start, path.size() - start - 4);
    for (char& c : weather) {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return weather;
}

ReloadHooks followWeatherHooks(Holds& holds) {
    ReloadHooks hooks;
    hooks.user = &holds;
    // Which files had new bytes comes from the pass, which reads them for this.
    hooks.readsBytes = true;
    hooks.passEnded = passEnded;
    return hooks;
}

void stepHour(Holds& holds, bool forward) {
    GameControls& game = holds.game;
    holds.dayPlaying = false;
    keepClock(holds);
    holds.heldHour = ((holds.heldHour + (forward ? 1 : -1)) % 24 + 24) % 24;
    game.setClock(game.user, holds.heldHour, 0, 0);
    game.pauseClock(game.user, true);
    char hour[8];
    std::snprintf(hour, sizeof hour, "%02d:00", static_cast<int>(holds.heldHour));
    holds.host->postMessage("~b~" + std::string(hour) + heldSuffix(holds));
}

void playDay(Holds& holds, double now) {
    if (holds.dayPlaying) {
        holds.dayPlaying = false; // held where the last tick set it
        return;
    }
    GameControls& game = holds.game;
    keepClock(holds);
    const std::int32_t minute = game.clockHours(game.user) * 60 + game.clockMinutes(game.user);
    holds.dayFrom = (minute % (24 * 60) + 24 * 60) % (24 * 60) * 60;
    holds.dayBegan = now;
    holds.dayPlaying = true;
    game.pauseClock(game.user, true);
    holds.host->postMessage("~b~Playing the day~w~ (" + keyDisplayName(holds.dayKey) + " stops; " +
                            keyDisplayName(holds.releaseKey) + " lets go)");
}

void advanceDay(Holds& holds, double now) {
    if (!holds.dayPlaying) {
        return;
    }
    const double played = std::max(now - holds.dayBegan, 0.0);
    if (played >= dayPlayMs) {
        holds.dayPlaying = false;
        setDayClock(holds, holds.dayFrom);
        return;
    }
    // One game hour a second: multiplied before it is divided, so whole seconds come out exact.
    const auto seconds = static_cast<std::int32_t>(played * 3600.0 / 1000.0);
    setDayClock(holds, (holds.dayFrom + seconds) % secondsPerDay);
}

void releaseHolds(Holds& holds) {
    if (!holds.clockHeld && !holds.weatherHeld) {
        return;
    }
    GameControls& game = holds.game;
    holds.dayPlaying = false;
    if (holds.clockHeld) {
        game.pauseClock(game.user, false);
        game.setClock(game.user, holds.keptHour, holds.keptMinute, 0);
        holds.clockHeld = false;
    }
    if (holds.weatherHeld) {
        game.clearWeatherPersist(game.user);
        game.setWeatherState(game.user, holds.keptFrom, holds.keptTo, holds.keptShare);
        holds.weatherHeld = false;
        holds.heldWeather.clear();
    }
    holds.host->postMessage("~b~Weather and hour let go~w~");
}

void forgetHolds(Holds& holds) {
    GameControls& game = holds.game;
    holds.dayPlaying = false;
    if (holds.clockHeld) {
        game.pauseClock(game.user, false);
        holds.clockHeld = false;
    }
    if (holds.weatherHeld) {
        game.clearWeatherPersist(game.user);
        holds.weatherHeld = false;
        holds.heldWeather.clear();
    }
}
