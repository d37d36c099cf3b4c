// Stand-in ScriptHookV.dll: runs each registered script on a fiber of its own, one tick per game
// frame; hands keyboard messages to the registered handlers; answers natives by hash from a
// table (the feed here, text drawing in drawing.cpp, the clock and weather in world.cpp); and
// records everything a plugin asked of it, for tests to read.
#define SIM_HOOK_BUILD
#include "simhook.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/transcript_text.h"
#include "hook/scripthook.h"
#include "natives.h"

namespace {

SimRecorder recorder;
CRITICAL_SECTION recordLock;
CRITICAL_SECTION handlerLock;
SimTickPoint tickPoint;
std::uint64_t callResult[4];

void atTickPoint() {
    if (tickPoint != nullptr) {
        tickPoint();
    }
}

// Whether every page of [address, address + size) is committed with one of `protections`.
bool pagesAllow(const void* address, std::size_t size, DWORD protections) {
    auto at = reinterpret_cast<std::uintptr_t>(address);
    const std::uintptr_t end = at + std::max<std::size_t>(size, 1);
    if (address == nullptr || end < at) {
        return false;
    }
    while (at < end) {
        MEMORY_BASIC_INFORMATION region;
        if (VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof region) == 0 ||
            region.State != MEM_COMMIT || (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0 ||
            (region.Protect & protections) == 0) {
            return false;
        }
        at = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
    }
    return true;
}

} // namespace

namespace standin {

std::string format(const char* fmt, ...) {
    va_list arguments;
    va_start(arguments, fmt);
    char buffer[2048];
    std::vsnprintf(buffer, sizeof buffer, fmt, arguments);
    va_end(arguments);
    return buffer;
}

void record(const std::string& line) {
    EnterCriticalSection(&recordLock);
    if (recorder != nullptr) {
        recorder(line.c_str());
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    LeaveCriticalSection(&recordLock);
}

std::uint64_t* resultBlock() {
    return callResult;
}

const char* textAt(std::uint64_t word) {
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(word));
}

std::string describeText(std::uint64_t word) {
    const char* text = textAt(word);
    return quoted(text) + " " + whereIs(text);
}

std::string expectArguments(const NativeArguments& arguments, std::size_t count) {
    if (arguments.size() == count) {
        return {};
    }
    return format(" [expected %zu argument(s), got %zu]", count, arguments.size());
}

std::uint32_t low32(const NativeArguments& arguments, std::size_t index, std::string& notes) {
    const std::uint64_t word = arguments.at(index);
    if ((word >> 32) != 0) {
        notes += format(" [argument %zu has its upper half set: 0x%016llX]", index + 1,
                        static_cast<unsigned long long>(word));
    }
    return static_cast<std::uint32_t>(word);
}

std::int32_t intArgument(const NativeArguments& arguments, std::size_t index, std::string& notes) {
    return static_cast<std::int32_t>(low32(arguments, index, notes));
}

float floatArgument(const NativeArguments& arguments, std::size_t index, std::string& notes) {
    const std::uint32_t bits = low32(arguments, index, notes);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::size_t labelSlots(const std::string& label) {
    return label == "STRING" ? 1 : label == "CELL_EMAIL_BCON" ? 10 : 0;
}

std::string componentNote(const std::string& component, std::size_t index) {
    if (component.size() <= componentBytes) {
        return {};
    }
    return format(" [component %zu of %zu bytes: the game keeps the first %zu]", index + 1,
                  component.size(), componentBytes);
}

std::string shownText(const std::string& label, const std::vector<std::string>& components,
                      std::string& notes) {
    std::size_t slots = labelSlots(label);
    if (slots == 0) {
        notes +=
            " [label " + quoted(label.c_str()) + R"( is neither "STRING" nor "CELL_EMAIL_BCON"])";
        slots = components.size();
    } else if (components.size() > slots) {
        notes +=
            format(" [%zu components for the %zu slot(s) of %s: %zu not shown]", components.size(),
                   slots, quoted(label.c_str()).c_str(), components.size() - slots);
    }
    std::string shown;
    for (std::size_t i = 0; i < components.size() && i < slots; ++i) {
        shown += components[i].substr(0, componentBytes);
    }
    return shown;
}

bool isReadable(const void* address, std::size_t size) {
    return pagesAllow(address, size,
                      PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                          PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY);
}

bool isWritable(const void* address, std::size_t size) {
    return pagesAllow(address, size,
                      PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE |
                          PAGE_EXECUTE_WRITECOPY);
}

} // namespace standin

namespace {

using namespace standin;

enum class ScriptState { NotStarted, Waiting, Parked, Returned };

struct Script {
    HMODULE module;
    ScriptMainFunction main;
    std::string name;
    void* fiber = nullptr;
    ScriptState state = ScriptState::NotStarted;
    unsigned resumeFrame = 0; // first frame on which the wait may end
    ULONGLONG resumeTick = 0; // and the tick count it must have reached
    bool removed = false;     // unregistered; its record lives on until no frame runs
};

// Records are freed only between frames: during one, a script may unload another plugin (whose
// detach unregisters its scripts) or unregister itself, while the frame loop still holds them.
std::vector<std::unique_ptr<Script>> scripts;
void* frameFiber;
Script* runningScript;
unsigned currentFrame;
bool inFrame;
int scriptsEverRegistered;

void freeRemovedScripts() {
    for (auto it = scripts.begin(); it != scripts.end();) {
        if ((*it)->removed) {
            if ((*it)->fiber != nullptr) {
                DeleteFiber((*it)->fiber);
            }
            it = scripts.erase(it);
        } else {
            ++it;
        }
    }
}

void CALLBACK scriptFiber(void* parameter) {
    Script* script = static_cast<Script*>(parameter);
    script->main();
    script->state = ScriptState::Returned;
    record("hook: " + script->name + " script returned");
    SwitchToFiber(frameFiber);
}

bool isDue(const Script& script, unsigned frame, ULONGLONG now) {
    if (script.removed) {
        return false;
    }
    switch (script.state) {
    case ScriptState::NotStarted:
        return true;
    case ScriptState::Waiting:
        return frame >= script.resumeFrame && now >= script.resumeTick;
    default:
        return false;
    }
}

std::vector<KeyboardHandler> handlers;

struct NativeCall {
    bool open = false;
    std::uint64_t hash = 0;
    NativeArguments arguments;
};
NativeCall pendingNative;

struct FeedEntry {
    bool begun = false;
    std::string label;
    std::vector<std::string> components;
};
FeedEntry feed;
int feedPosts;
// The longest text component a plugin handed over, to the feed or a display text.
std::string longestComponent;

std::string feedBegin(const NativeArguments& arguments) {
    std::string problem = expectArguments(arguments, 1);
    if (!problem.empty()) {
        return "feed.begin" + problem;
    }
    feed = FeedEntry{true, textAt(arguments[0]), {}};
    return "feed.begin(" + describeText(arguments[0]) + ")";
}

std::string feedAddText(const NativeArguments& arguments) {
    std::string problem = expectArguments(arguments, 1);
    if (!problem.empty()) {
        return "feed.addText" + problem;
    }
    if (!feed.begun) {
        return "feed.addText(" + describeText(arguments[0]) +
               ") [no feed text or display text begun]";
    }
    feed.components.emplace_back(textAt(arguments[0]));
    return "feed.addText(" + describeText(arguments[0]) + ")" +
           componentNote(feed.components.back(), feed.components.size() - 1);
}

// ADD_TEXT_COMPONENT_SUBSTRING_PLAYER_NAME adds to whichever text command is open: a feed text
// or a display text. With both open the game could not tell which one it is meant for.
std::string addTextComponent(const NativeArguments& arguments) {
    if (arguments.size() == 1 && textAt(arguments[0]) != nullptr) {
        const std::string text = textAt(arguments[0]);
        longestComponent = text.size() > longestComponent.size() ? text : longestComponent;
    }
    if (!displayTextOpen()) {
        return feedAddText(arguments);
    }
    if (!feed.begun) {
        return addDisplayText(arguments);
    }
    const std::string problem = expectArguments(arguments, 1);
    return (problem.empty() ? "text.add(" + describeText(arguments[0]) + ")"
                            : "text.add" + problem) +
           " [a feed text and a display text are both begun: ignored]";
}

std::string feedPost(const NativeArguments& arguments) {
    std::string problem = expectArguments(arguments, 2);
    if (!problem.empty()) {
        return "feed.post" + problem;
    }
    std::string line =
        format("feed.post(0x%016llX, 0x%016llX)", static_cast<unsigned long long>(arguments[0]),
               static_cast<unsigned long long>(arguments[1]));
    if (!feed.begun) {
        return line + " [no feed text begun]";
    }
    const int id = ++feedPosts;
    std::int32_t result = id;
    std::memcpy(resultBlock(), &result, sizeof result);
    line += format(" -> %d", id);
    const std::string shown = shownText(feed.label, feed.components, line);
    record("hook: native " + line);
    record("feed: " + shown);
    feed = FeedEntry{};
    return {};
}

// The hashes are the stand-in's own copies, independent of the plugin's on purpose: a wrong hash
// shared with the plugin would agree with itself, and no test could catch it.
NativeTable nativeTable() {
    NativeTable table = {
        {0x202709F4C58A0424ull, feedBegin},
        {0x6C188BE134E074AAull, addTextComponent},
        {0x2ED7843F8F801023ull, feedPost},
    };
    addDrawingNatives(table);
    addWorldNatives(table);
    return table;
}
const NativeTable natives = nativeTable();

LONGLONG frameStandInTime; // this frame's, for simLastFrameStandInTime

// Adds the time from its making to its end to the frame's stand-in time.
class StandInTimer {
  public:
    StandInTimer() { QueryPerformanceCounter(&start_); }
    ~StandInTimer() {
        LARGE_INTEGER end;
        QueryPerformanceCounter(&end);
        frameStandInTime += end.QuadPart - start_.QuadPart;
    }
    StandInTimer(const StandInTimer&) = delete;
    StandInTimer& operator=(const StandInTimer&) = delete;

  private:
    LARGE_INTEGER start_;
};

} // namespace

extern "C" {

void scriptRegister(HMODULE module, ScriptMainFunction script) {
    auto entry = std::make_unique<Script>();
    entry->module = module;
    entry->main = script;
    entry->name = moduleName(module);
    record("hook: scriptRegister(module=" + entry->name + ", script " +
           whereIs(reinterpret_cast<const void*>(script)) + ")");
    scripts.push_back(std::move(entry));
    ++scriptsEverRegistered;
}

void scriptUnregister(HMODULE module) {
    int removed = 0;
    for (const auto& script : scripts) {
        if (script->module == module && !script->removed) {
            script->removed = true;
            ++removed;
        }
    }
    record(format("hook: scriptUnregister(module=%s): %d script(s) removed",
                  moduleName(module).c_str(), removed));
    if (!inFrame) {
        freeRemovedScripts();
    }
}

void scriptWait(DWORD milliseconds) {
    Script* script = runningScript;
    if (script == nullptr) {
        record(format("hook: scriptWait(%lu) outside any script: ignored", milliseconds));
        return;
    }
    if (milliseconds == scriptWaitForever) {
        script->state = ScriptState::Parked;
        record(format("hook: %s scriptWait(%lu): parked", script->name.c_str(), milliseconds));
    } else {
        script->state = ScriptState::Waiting;
        script->resumeFrame = currentFrame + 1;
        script->resumeTick = GetTickCount64() + milliseconds;
        record(format("hook: %s scriptWait(%lu)", script->name.c_str(), milliseconds));
    }
    atTickPoint();
    SwitchToFiber(frameFiber);
}

void keyboardHandlerRegister(KeyboardHandler handler) {
    EnterCriticalSection(&handlerLock);
    handlers.push_back(handler);
    LeaveCriticalSection(&handlerLock);
    record("hook: keyboardHandlerRegister(handler " +
           whereIs(reinterpret_cast<const void*>(handler)) + ")");
}

void keyboardHandlerUnregister(KeyboardHandler handler) {
    EnterCriticalSection(&handlerLock);
    int removed = 0;
    for (auto it = handlers.begin(); it != handlers.end();) {
        if (*it == handler) {
            it = handlers.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    LeaveCriticalSection(&handlerLock);
    record(format("hook: keyboardHandlerUnregister(handler %s): %d handler(s) removed",
                  whereIs(reinterpret_cast<const void*>(handler)).c_str(), removed));
}

void nativeInit(std::uint64_t hash) {
    if (pendingNative.open) {
        record(format("hook: native 0x%016llX abandoned before nativeCall",
                      static_cast<unsigned long long>(pendingNative.hash)));
    }
    pendingNative = NativeCall{true, hash, {}};
}

void nativePush64(std::uint64_t value) {
    if (!pendingNative.open) {
        record(format("hook: nativePush64(0x%016llX) without nativeInit: ignored",
                      static_cast<unsigned long long>(value)));
        return;
    }
    pendingNative.arguments.push_back(value);
}

std::uint64_t* nativeCall() {
    atTickPoint();
    const StandInTimer timer;
    std::memset(callResult, 0, sizeof callResult);
    if (!pendingNative.open) {
        record("hook: nativeCall without nativeInit: zeroed result");
        return callResult;
    }
    const NativeCall call = pendingNative;
    pendingNative = NativeCall{};
    const auto native = natives.find(call.hash);
    if (native == natives.end()) {
        std::string line =
            format("hook: native 0x%016llX unknown (", static_cast<unsigned long long>(call.hash));
        for (std::size_t i = 0; i < call.arguments.size(); ++i) {
            line += format("%s0x%016llX", i == 0 ? "" : ", ",
                           static_cast<unsigned long long>(call.arguments[i]));
        }
        record(line + "): zeroed result");
        return callResult;
    }
    const std::string line = native->second(call.arguments);
    if (!line.empty()) {
        record("hook: native " + line);
    }
    return callResult;
}

} // extern "C"

SIM_HOOK_API void simSetRecorder(SimRecorder sink) {
    recorder = sink;
}

SIM_HOOK_API void simSetTickPoint(SimTickPoint point) {
    tickPoint = point;
}

SIM_HOOK_API void simRunFrame(unsigned frame) {
    frameStandInTime = 0;
    if (frameFiber == nullptr) {
        frameFiber = ConvertThreadToFiber(nullptr);
    }
    currentFrame = frame;
    inFrame = true;
    const ULONGLONG now = GetTickCount64();
    // Scripts registered during this frame start on the next one.
    std::vector<Script*> due;
    for (const auto& script : scripts) {
        if (isDue(*script, frame, now)) {
            due.push_back(script.get());
        }
    }
    for (Script* script : due) {
        if (script->removed) {
            continue; // unregistered by a script that ran before it in this frame
        }
        if (script->fiber == nullptr) {
            script->fiber = CreateFiber(0, scriptFiber, script);
            if (script->fiber == nullptr) {
                record("hook: " + script->name + " could not get a fiber");
                script->state = ScriptState::Returned;
                continue;
            }
            record("hook: " + script->name + " script started");
        }
        runningScript = script;
        SwitchToFiber(script->fiber);
        runningScript = nullptr;
    }
    inFrame = false;
    freeRemovedScripts();
    const StandInTimer timer;
    endDrawingFrame();
    advanceWorld();
}

SIM_HOOK_API LONGLONG simLastFrameStandInTime() {
    return frameStandInTime;
}

SIM_HOOK_API void simKeyboardMessage(DWORD key, WORD repeats, BYTE scanCode, BOOL isExtended,
                                     BOOL isWithAlt, BOOL wasDownBefore, BOOL isUpNow) {
    // Held while the handlers run, so that once an unregistration returns its handler is not
    // running and will not be called again: its module may be unloaded right after. A handler
    // that unregisters handlers itself re-enters the lock on the same thread.
    EnterCriticalSection(&handlerLock);
    const std::vector<KeyboardHandler> targets = handlers;
    for (KeyboardHandler handler : targets) {
        if (std::find(handlers.begin(), handlers.end(), handler) != handlers.end()) {
            handler(key, repeats, scanCode, isExtended, isWithAlt, wasDownBefore, isUpNow);
        }
    }
    LeaveCriticalSection(&handlerLock);
}

SIM_HOOK_API void simWakeParkedScripts() {
    for (const auto& script : scripts) {
        if (script->state == ScriptState::Parked && !script->removed) {
            script->state = ScriptState::Waiting;
            script->resumeFrame = 0;
            script->resumeTick = 0;
            record("hook: " + script->name + " woken from its park");
        }
    }
}

SIM_HOOK_API void simRestartScripts() {
    if (inFrame) {
        record("hook: a save load while a script runs [not modelled: ignored]");
        return;
    }
    for (const auto& script : scripts) {
        if (script->removed || script->state == ScriptState::NotStarted) {
            continue;
        }
        if (script->fiber != nullptr) {
            DeleteFiber(script->fiber);
            script->fiber = nullptr;
        }
        script->state = ScriptState::NotStarted;
        script->resumeFrame = 0;
        script->resumeTick = 0;
        record("hook: " + script->name + " starts again (a save loaded), its old fiber deleted");
    }
}

SIM_HOOK_API int simRegisteredScripts() {
    return static_cast<int>(std::count_if(scripts.begin(), scripts.end(),
                                          [](const auto& script) { return !script->removed; }));
}

SIM_HOOK_API int simScriptsEverRegistered() {
    return scriptsEverRegistered;
}

SIM_HOOK_API unsigned simLongestTextComponent(char* text, unsigned size) {
    if (size != 0) {
        const std::size_t kept = std::min<std::size_t>(longestComponent.size(), size - 1);
        std::memcpy(text, longestComponent.data(), kept);
        text[kept] = '\0';
    }
    return static_cast<unsigned>(longestComponent.size());
}

SIM_HOOK_API int simRegisteredHandlers() {
    EnterCriticalSection(&handlerLock);
    const int count = static_cast<int>(handlers.size());
    LeaveCriticalSection(&handlerLock);
    return count;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        InitializeCriticalSection(&recordLock);
        InitializeCriticalSection(&handlerLock);
    }
    return TRUE;
}
