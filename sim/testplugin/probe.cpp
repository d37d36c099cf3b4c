// A plugin for the stand-in game that calls natives as a test's program tells it, to hold the
// stand-in hook's natives to what a plugin relies on without the real plugin: their arguments,
// the results they write through pushed addresses, their state from frame to frame.
//
// "NativeProbe.txt" in the game's current folder holds the program, one step a line, run on the
// script's ticks (counted from 1) in file order within a tick; "#" starts a comment line:
//   <ticks> <hash> [argument ...]   a native call; <ticks> is N, N-M or N- (from N on)
//   <ticks> text <n> [text]          text buffer n (0 to 15) holds the rest of the line, at the
//                                    same address every time
//   <ticks> fill <n> <value>         64-bit slot n (0 to 7, 8-byte aligned) holds the value
// Arguments: i:<int> (its 32 bits, signed or not, the upper half zero), f:<float> (its IEEE bits
// likewise), t:<n> (the address of text buffer n), slot:<n>[+<bytes>] (the address of slot n, moved
// on by that many bytes), w:<value> (a raw 64-bit word), null. "NativeProbe.log" gets one line per
// call: "tick T 0x<hash> -> 0x<first result word>", then " slot<n> 0x<value>" for every slot the
// call was handed, read after it returned. A program line it cannot read stops the probe with "line
// N: <why>" there. Test equipment only.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hook/scripthook.h"

namespace {

HMODULE self;
char texts[16][512];
alignas(8) std::uint64_t slots[9]; // one past the last, so that slot:7+4 stays inside

struct Argument {
    std::uint64_t word = 0;
    int slot = -1; // the slot it points into, for the log
};

struct Step {
    unsigned first = 0;
    unsigned last = 0; // 0: no end
    enum class Kind { Call, Text, Fill } kind = Kind::Call;
    std::uint64_t hash = 0;
    std::vector<Argument> arguments;
    unsigned index = 0; // of the text buffer or slot
    std::string text;
    std::uint64_t value = 0;
};

void logLine(const std::string& line) {
    if (std::FILE* log = std::fopen("NativeProbe.log", "ab")) {
        std::fprintf(log, "%s\n", line.c_str());
        std::fclose(log);
    }
}

bool readNumber(const std::string& text, std::uint64_t& value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    value = std::strtoull(text.c_str(), &end, 0);
    return *end == '\0';
}

bool readArgument(const std::string& word, Argument& argument) {
    std::uint64_t value = 0;
    if (word == "null") {
        return true;
    }
    const std::size_t colon = word.find(':');
    if (colon == std::string::npos) {
        return false;
    }
    const std::string kind = word.substr(0, colon);
    const std::string rest = word.substr(colon + 1);
    if (kind == "i") {
        // Signed or not: -1 and 4294967295 are the same 32 bits, as a hash may need.
        char* end = nullptr;
        const long long number = std::strtoll(rest.c_str(), &end, 0);
        argument.word = static_cast<std::uint32_t>(number);
        return !rest.empty() && *end == '\0' && number >= INT32_MIN && number <= UINT32_MAX;
    }
    if (kind == "f") {
        char* end = nullptr;
        const float number = std::strtof(rest.c_str(), &end);
        std::uint32_t bits;
        std::memcpy(&bits, &number, sizeof bits);
        argument.word = bits;
        return !rest.empty() && *end == '\0';
    }
    if (kind == "w") {
        return readNumber(rest, argument.word);
    }
    if (kind == "t") {
        if (!readNumber(rest, value) || value >= 16) {
            return false;
        }
        argument.word = reinterpret_cast<std::uintptr_t>(texts[value]);
        return true;
    }
    if (kind == "slot") {
        const std::size_t plus = rest.find('+');
        std::uint64_t offset = 0;
        if (!readNumber(rest.substr(0, plus), value) || value >= 8 ||
            (plus != std::string::npos &&
             (!readNumber(rest.substr(plus + 1), offset) || offset > 7))) {
            return false;
        }
        argument.word = reinterpret_cast<std::uintptr_t>(&slots[value]) + offset;
        argument.slot = static_cast<int>(value);
        return true;
    }
    return false;
}

bool readTicks(const std::string& word, Step& step) {
    const std::size_t dash = word.find('-');
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    if (!readNumber(word.substr(0, dash), first) || first == 0) {
        return false;
    }
    if (dash == std::string::npos) {
        last = first;
    } else if (dash + 1 < word.size() &&
               (!readNumber(word.substr(dash + 1), last) || last < first)) {
        return false;
    }
    step.first = static_cast<unsigned>(first);
    step.last = static_cast<unsigned>(last);
    return true;
}

std::vector<std::string> words(const std::string& line, std::size_t count, std::string& rest) {
    std::vector<std::string> found;
    std::size_t at = 0;
    while (found.size() < count) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos) {
            break;
        }
        const std::size_t end = line.find_first_of(" \t", at);
        found.push_back(line.substr(at, end - at));
        at = end;
    }
    rest = at == std::string::npos ? std::string() : line.substr(at);
    if (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) {
        rest.erase(0, 1);
    }
    return found;
}

// The program, or an empty one after logging why a line cannot be read.
std::vector<Step> readProgram() {
    std::vector<Step> steps;
    std::FILE* file = std::fopen("NativeProbe.txt", "rb");
    if (file == nullptr) {
        logLine("no NativeProbe.txt");
        return steps;
    }
    char buffer[1024];
    for (unsigned number = 1; std::fgets(buffer, sizeof buffer, file) != nullptr; ++number) {
        std::string line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.pop_back();
        }
        std::string rest;
        const std::vector<std::string> head = words(line, 3, rest);
        if (head.empty() || head[0][0] == '#') {
            continue;
        }
        Step step;
        std::string problem;
        if (head.size() < 2 || !readTicks(head[0], step)) {
            problem = "expected <ticks> and a step";
        } else if (head[1] == "text" || head[1] == "fill") {
            std::uint64_t index = 0;
            step.kind = head[1] == "text" ? Step::Kind::Text : Step::Kind::Fill;
            if (head.size() < 3 || !readNumber(head[2], index) ||
                index >= (step.kind == Step::Kind::Text ? 16u : 8u)) {
                problem = "expected " + head[1] + " <n>";
            } else if (step.kind == Step::Kind::Fill && !readNumber(rest, step.value)) {
                problem = "expected fill <n> <value>";
            }
            step.index = static_cast<unsigned>(index);
            step.text = rest;
        } else if (!readNumber(head[1], step.hash)) {
            problem = "expected a hash, text or fill";
        } else {
            std::string arguments = (head.size() > 2 ? head[2] + " " : std::string()) + rest;
            for (;;) {
                std::string after;
                const std::vector<std::string> first = words(arguments, 1, after);
                if (first.empty()) {
                    break;
                }
                Argument argument;
                if (!readArgument(first[0], argument)) {
                    problem = "cannot read the argument " + first[0];
                    break;
                }
                step.arguments.push_back(argument);
                arguments = after;
            }
        }
        if (!problem.empty()) {
            logLine("line " + std::to_string(number) + ": " + problem);
            std::fclose(file);
            return {};
        }
        steps.push_back(step);
    }
    std::fclose(file);
    return steps;
}

void run(const Step& step, unsigned tick) {
    switch (step.kind) {
    case Step::Kind::Text:
        std::snprintf(texts[step.index], sizeof texts[step.index], "%s", step.text.c_str());
        return;
    case Step::Kind::Fill:
        slots[step.index] = step.value;
        return;
    case Step::Kind::Call:
        break;
    }
    nativeInit(step.hash);
    for (const Argument& argument : step.arguments) {
        nativePush64(argument.word);
    }
    const std::uint64_t* result = nativeCall();
    char line[512];
    std::snprintf(line, sizeof line, "tick %u 0x%016llX -> 0x%016llX", tick,
                  static_cast<unsigned long long>(step.hash),
                  static_cast<unsigned long long>(result[0]));
    std::string text = line;
    for (const Argument& argument : step.arguments) {
        if (argument.slot >= 0) {
            std::snprintf(line, sizeof line, " slot%d 0x%016llX", argument.slot,
                          static_cast<unsigned long long>(slots[argument.slot]));
            text += line;
        }
    }
    logLine(text);
}

void probeMain() {
    const std::vector<Step> steps = readProgram();
    for (unsigned tick = 1;; ++tick) {
        for (const Step& step : steps) {
            if (tick >= step.first && (step.last == 0 || tick <= step.last)) {
                run(step, tick);
            }
        }
        scriptWait(0);
    }
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        self = instance;
        scriptRegister(self, probeMain);
    } else if (reason == DLL_PROCESS_DETACH) {
        scriptUnregister(self);
    }
    return TRUE;
}
