#include "transcript.h"

#include <windows.h>

#include <cstdio>

#include "common/wide_text.h"
#include <vector>

namespace {

FILE* transcript;
CRITICAL_SECTION lock;
bool lockReady;
ConsoleEcho echo = ConsoleEcho::FeedOnly;
bool colourOn;
bool timed;
LARGE_INTEGER timeOrigin;
LARGE_INTEGER timeFrequency;

// Idle-frame compaction: the latest frame's lines are held back while they are only waits.
bool compacting;
std::vector<std::string> heldFrame; // "frame N" and the waits that followed it
std::string firstIdleFrame, lastIdleFrame;
unsigned idleFrames;

void ensureLock() {
    if (!lockReady) {
        InitializeCriticalSection(&lock);
        lockReady = true;
    }
}

bool startsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool isFrameLine(const std::string& line) {
    return startsWith(line, "frame ");
}

bool isWaitLine(const std::string& line) {
    return startsWith(line, "hook: ") && endsWith(line, " scriptWait(0)");
}

void emitLine(const std::string& line) {
    if (transcript != nullptr) {
        if (timed) {
            LARGE_INTEGER now;
            QueryPerformanceCounter(&now);
            std::fprintf(transcript, "[%lld ms] ",
                         (now.QuadPart - timeOrigin.QuadPart) * 1000 / timeFrequency.QuadPart);
        }
        std::fwrite(line.data(), 1, line.size(), transcript);
        std::fputc('\n', transcript);
        std::fflush(transcript);
    }
    const bool isFeed = startsWith(line, "feed: ");
    const bool isTick = isFrameLine(line) || startsWith(line, "hook: native ") ||
                        endsWith(line, "scriptWait(0)") || startsWith(line, "idle: ");
    if ((echo == ConsoleEcho::Everything || (echo == ConsoleEcho::Events && !isTick)) && !isFeed) {
        std::printf("%s\n", line.c_str());
    }
    if (echo != ConsoleEcho::Nothing && isFeed) {
        // The feed as the game shows it: a white ticker line with the codes turned into colours.
        std::printf("[feed] %s\n", renderFeedText("~w~" + line.substr(6), colourOn).c_str());
    }
    std::fflush(stdout);
}

void emitIdleRun() {
    if (idleFrames != 0) {
        emitLine("idle: " + std::to_string(idleFrames) +
                 (idleFrames == 1 ? " frame (" : " frames (") + firstIdleFrame + " to " +
                 lastIdleFrame + ")");
        idleFrames = 0;
    }
}

// The held frame turned out idle: it joins the run of idle frames.
void countHeldFrame() {
    if (!heldFrame.empty()) {
        const std::string number = heldFrame.front().substr(6);
        if (idleFrames++ == 0) {
            firstIdleFrame = number;
        }
        lastIdleFrame = number;
        heldFrame.clear();
    }
}

void recordCompacted(const std::string& line) {
    if (isFrameLine(line)) {
        countHeldFrame();
        heldFrame.push_back(line);
        return;
    }
    if (!heldFrame.empty() && isWaitLine(line)) {
        heldFrame.push_back(line);
        return;
    }
    // Something happened: the idle run before this frame, then the frame as it was.
    emitIdleRun();
    for (const std::string& held : heldFrame) {
        emitLine(held);
    }
    heldFrame.clear();
    emitLine(line);
}

} // namespace

void setIdleFrameCompaction(bool on) {
    compacting = on;
}

bool openTranscript(const std::string& path) {
    ensureLock();
    transcript = _wfopen(wideText(path).c_str(), L"wb");
    return transcript != nullptr;
}

void closeTranscript() {
    ensureLock();
    EnterCriticalSection(&lock);
    countHeldFrame();
    emitIdleRun();
    LeaveCriticalSection(&lock);
    if (transcript != nullptr) {
        std::fclose(transcript);
        transcript = nullptr;
    }
}

void startTranscriptTimes() {
    QueryPerformanceFrequency(&timeFrequency);
    QueryPerformanceCounter(&timeOrigin);
    timed = true;
}

void setConsoleEcho(ConsoleEcho newEcho, bool colour) {
    echo = newEcho;
    colourOn = colour;
}

std::string renderFeedText(const std::string& text, bool colour) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '~' && i + 2 < text.size() && text[i + 2] == '~') {
            const char* code = nullptr;
            switch (text[i + 1]) {
            case 'g':
                code = "\x1b[32m";
                break;
            case 'r':
                code = "\x1b[31m";
                break;
            case 'w':
                // The terminal's own colour, not white, which a light background hides.
                code = "\x1b[39m";
                break;
            case 'y':
                code = "\x1b[33m";
                break;
            case 'b':
                // Bright blue: the dark one hardly reads on a dark background.
                code = "\x1b[94m";
                break;
            case 's':
                code = "\x1b[0m";
                break;
            default:
                break;
            }
            if (code != nullptr) {
                if (colour) {
                    out += code;
                }
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    if (colour) {
        out += "\x1b[0m";
    }
    return out;
}

void showOnConsole(const std::string& line) {
    ensureLock();
    EnterCriticalSection(&lock);
    if (echo == ConsoleEcho::Events || echo == ConsoleEcho::Everything) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    LeaveCriticalSection(&lock);
}

void recordLine(const std::string& line) {
    ensureLock();
    EnterCriticalSection(&lock);
    if (compacting) {
        recordCompacted(line);
    } else {
        emitLine(line);
    }
    LeaveCriticalSection(&lock);
}
