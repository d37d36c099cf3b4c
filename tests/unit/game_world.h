// The game's clock and weather as its natives show them, behind the holds: what they change and
// give back, and every call made of them, in words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/holds.h"

struct GameWorld {
    std::int32_t hour = 14;
    std::int32_t minute = 37;
    std::int32_t second = 0;
    bool paused = false;
    std::uint32_t from = 0xC1;
    std::uint32_t to = 0xC2;
    float share = 0.5f;
    std::string persisted;
    std::vector<std::string> calls;

    static GameWorld& self(void* user) { return *static_cast<GameWorld*>(user); }
    GameControls controls() {
        GameControls c;
        c.user = this;
        c.setWeatherNowPersist = [](void* u, const char* name) {
            self(u).persisted = name;
            self(u).calls.push_back(std::string("persist ") + name);
        };
        c.clearWeatherPersist = [](void* u) {
            self(u).persisted.clear();
            self(u).calls.emplace_back("clear persist");
        };
        c.weatherState = [](void* u, std::uint32_t& a, std::uint32_t& b, float& s) {
            a = self(u).from;
            b = self(u).to;
            s = self(u).share;
            self(u).calls.emplace_back("get state");
        };
        c.setWeatherState = [](void* u, std::uint32_t a, std::uint32_t b, float s) {
            self(u).from = a;
            self(u).to = b;
            self(u).share = s;
            self(u).calls.push_back("set state " + std::to_string(a) + " " + std::to_string(b) +
                                    " " + std::to_string(s));
        };
        c.clockHours = [](void* u) { return self(u).hour; };
        c.clockMinutes = [](void* u) { return self(u).minute; };
        c.setClock = [](void* u, std::int32_t h, std::int32_t m, std::int32_t s) {
            self(u).hour = h;
            self(u).minute = m;
            self(u).second = s;
            self(u).calls.push_back("clock " + std::to_string(h) + ":" + std::to_string(m) + ":" +
                                    std::to_string(s));
        };
        c.pauseClock = [](void* u, bool pause) {
            self(u).paused = pause;
            self(u).calls.push_back(pause ? "pause" : "run");
        };
        return c;
    }
};
