#include "play.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <sstream>
#include <string>

#include "scenario.h"
#include "simhook.h"
#include "transcript.h"
#include "world.h"

namespace {

std::atomic<bool> quitting{false};

void handleLine(const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "quit") {
        quitting = true;
        return;
    }
    unsigned long key = 0;
    std::string how;
    if (verb != "key" || !(words >> key >> how) || (how != "down" && how != "up")) {
        recordLine("game: ignored input line \"" + line + "\"");
        return;
    }
    const KeyMessage m = keyMessageFor(static_cast<DWORD>(key), how == "up");
    char text[200];
    std::snprintf(
        text, sizeof text,
        "input: key %lu (repeats %u, scan 0x%02X, extended %d, alt %d, was down %d, up %d)", m.key,
        m.repeats, m.scanCode, m.isExtended, m.isWithAlt, m.wasDownBefore, m.isUpNow);
    recordLine(text);
    simKeyboardMessage(m.key, m.repeats, m.scanCode, m.isExtended, m.isWithAlt, m.wasDownBefore,
                       m.isUpNow);
}

DWORD WINAPI readInput(void*) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    std::string pending;
    char buffer[256];
    DWORD got = 0;
    while (!quitting && ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        pending.append(buffer, got);
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            handleLine(line);
        }
    }
    quitting = true;
    return 0;
}

} // namespace

unsigned playUntilQuit(unsigned frameMilliseconds) {
    HANDLE reader = CreateThread(nullptr, 0, readInput, nullptr, 0, nullptr);
    recordLine("game: playing; key messages come from standard input");
    // A session runs for minutes at 30 frames a second; idle frames are only counted.
    setIdleFrameCompaction(true);
    unsigned frame = 0;
    std::string status;
    while (!quitting) {
        recordLine("frame " + std::to_string(frame));
        simRunFrame(frame++);
        // What a player would see of the clock and the weather, once a plugin asked about them.
        if (const std::string now = worldStatus(); now != status) {
            showOnConsole("status: " + now);
            status = now;
        }
        Sleep(frameMilliseconds);
    }
    recordLine("game: the player quit after " + std::to_string(frame) + " frames");
    setIdleFrameCompaction(false);
    // The reader may still be blocked on input that never comes; it ends with the process.
    if (reader != nullptr) {
        CloseHandle(reader);
    }
    return frame;
}
