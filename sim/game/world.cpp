#include "world.h"

#include <string>

#include "simhook.h"
#include "transcript.h"

bool isWorldSwitch(const std::string& name) {
    return name == "clock" || name == "weather" || name == "weather-drift";
}

bool applyWorldSwitch(const Switch& entry, std::string& error) {
    bool ok = false;
    if (entry.name == "clock") {
        const std::string& v = entry.value;
        const auto digit = [&v](std::size_t i) { return v[i] >= '0' && v[i] <= '9'; };
        ok = v.size() == 5 && digit(0) && digit(1) && v[2] == ':' && digit(3) && digit(4) &&
             simSetClock((v[0] - '0') * 10 + (v[1] - '0'), (v[3] - '0') * 10 + (v[4] - '0'));
        error = "expected: switch clock HH:MM (00:00 to 23:59)";
    } else if (entry.name == "weather") {
        ok = !entry.value.empty() && simSetWeather(entry.value.c_str());
        error = "expected: switch weather NAME (EXTRASUNNY, CLEAR, CLOUDS, SMOG, FOGGY, OVERCAST, "
                "RAIN, THUNDER, CLEARING, NEUTRAL, SNOW, BLIZZARD, SNOWLIGHT, XMAS, HALLOWEEN)";
    } else if (entry.name == "weather-drift") {
        const std::string& v = entry.value;
        ok = !v.empty() && v.size() <= 6 &&
             v.find_first_not_of("0123456789") == std::string::npos && std::stoul(v) <= 100000;
        if (ok) {
            simSetWeatherDrift(static_cast<unsigned>(std::stoul(v)));
        }
        error = "expected: switch weather-drift <frames> (0 to 100000)";
    }
    if (!ok) {
        return false;
    }
    error.clear();
    simRecordWorld();
    return true;
}

std::string worldStatus() {
    char text[256];
    return simWorldStatus(text, sizeof text) ? std::string(text) : std::string();
}

void reportWorldAtEnd() {
    const std::string status = worldStatus();
    if (!status.empty()) {
        recordLine("game: at the end: " + status);
    }
}
