// Stand-in GTA5.exe: loads every *.asi of its folder as an ASI loader does, runs frames through
// the stand-in script hook, plays a scenario of key messages and file edits, unloads the plugins
// so that their process detach runs, and writes a transcript of all of it. Test equipment only.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "actions.h"
#include "crashes.h"
#include "common/transcript_text.h"
#include "common/wide_text.h"
#include "gameimage.h"
#include "play.h"
#include "scenario.h"
#include "simhook.h"
#include "transcript.h"
#include "world.h"

#ifndef GLOWMENDER_VERSION
#define GLOWMENDER_VERSION "0"
#endif

namespace {

struct Options {
    std::string scenarioPath;
    std::string transcriptPath = "transcript.txt";
    std::string addressesPath;
    bool play = false;
    ConsoleEcho echo = ConsoleEcho::FeedOnly;
    std::string colour = "auto";
    unsigned frameMilliseconds = 0;
    unsigned realtimePace = 0;        // a real-time scenario's frame period, in place of its own
    std::string tickTimesPath;        // each frame's script time, for the benchmark
    std::string standInTimesPath;     // the part of it the stand-in hook spent, likewise
    std::string longestComponentPath; // appended: the longest text component of the run
};

// Sleeps until the performance counter reaches `due`, to the microsecond. Sleep takes whole
// milliseconds: the last part of one, spent in Sleep(0), kept a core busy for up to a
// millisecond of every frame of a real-time run. The delay in 100 ns units that Sleep hands on
// to ntdll waits that out instead.
void sleepUntilCount(LONGLONG due, LONGLONG frequency) {
    using DelayExecution = LONG(WINAPI*)(BOOLEAN alertable, const LARGE_INTEGER* interval);
    static const auto delay = reinterpret_cast<DelayExecution>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDelayExecution")));
    for (LARGE_INTEGER now; QueryPerformanceCounter(&now), now.QuadPart < due;) {
        const LONGLONG left = due - now.QuadPart;
        if (delay == nullptr) {
            Sleep(static_cast<DWORD>((left * 1000 + frequency - 1) / frequency));
            continue;
        }
        // Negative: relative to now.
        LARGE_INTEGER interval;
        interval.QuadPart = -((left * 10000000 + frequency - 1) / frequency);
        delay(FALSE, &interval);
    }
}

int usage(const char* problem) {
    std::fprintf(stderr,
                 "GTA5.exe (stand-in): %s\n"
                 "usage: GTA5.exe [--scenario FILE | --play] [--transcript FILE]\n"
                 "                [--echo feed|events|all|none]\n"
                 "                [--color auto|always|never] [--frame-ms N] [--realtime-ms N]\n"
                 "                [--addresses FILE]\n"
                 "                [--tick-times FILE] [--standin-times FILE]\n"
                 "                [--longest-component FILE] [--version]\n",
                 problem);
    return 2;
}

// A full path as the wide functions take it at any length: past MAX_PATH, in the form that lifts
// that limit; shorter ones as they are.
std::wstring anyLength(const std::wstring& path) {
    const std::wstring longForm = L"\\\\?\\";
    if (path.size() < MAX_PATH || path.compare(0, longForm.size(), longForm) == 0) {
        return path;
    }
    return path.compare(0, 2, L"\\\\") == 0 ? longForm + L"UNC" + path.substr(1) : longForm + path;
}

std::vector<std::wstring> pluginsInFolder(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(anyLength(folder + L"*.asi").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            names.push_back(found.cFileName);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

bool stdoutIsTerminal() {
    return GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR;
}

void recordFromHook(const char* line) {
    recordLine(line);
}

struct LoadedPlugin {
    std::string name; // UTF-8, for the transcript
    std::wstring path;
};

// What a run must show unless its scenario says otherwise: a plugin loaded and a script
// registered. A run that shows less passes nothing, so it fails with a line that says why.
int checkExpectations(const Scenario& scenario, std::size_t pluginsLoaded, int scriptsRegistered) {
    std::string problem;
    if (scenario.expectNoPlugin != (pluginsLoaded == 0)) {
        problem = scenario.expectNoPlugin
                      ? std::to_string(pluginsLoaded) + " plugin(s) loaded, but the scenario " +
                            "expects none"
                      : "no plugin was loaded from the game folder";
    } else if (pluginsLoaded != 0 && scenario.expectNoScript != (scriptsRegistered == 0)) {
        problem = scenario.expectNoScript
                      ? std::to_string(scriptsRegistered) + " script(s) registered, but the " +
                            "scenario expects none"
                      : "no plugin registered a script";
    }
    if (problem.empty()) {
        return 0;
    }
    reportRunFailure(problem);
    return expectationsFailedStatus;
}

// The arguments in UTF-8, from the wide command line: the ANSI ones lose what the code page
// cannot spell, such as a scenario's path in a folder named in another script.
std::vector<std::string> utf8Arguments() {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 0; wide != nullptr && i < count; ++i) {
        arguments.push_back(utf8Text(wide[i]));
    }
    LocalFree(wide);
    return arguments;
}

bool readWholeFile(const std::string& path, std::string& content) {
    std::FILE* file = _wfopen(wideText(path).c_str(), L"rb");
    if (file == nullptr) {
        return false;
    }
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        content.append(chunk, got);
    }
    std::fclose(file);
    return true;
}

// One line, "<bytes> <text quoted>", appended, so that one file can gather many runs' longest.
void appendLongestComponent(const std::string& path) {
    char text[1024];
    const unsigned length = simLongestTextComponent(text, sizeof text);
    if (std::FILE* file = _wfopen(wideText(path).c_str(), L"ab")) {
        std::fprintf(file, "%u %s\n", length, quoted(text).c_str());
        std::fclose(file);
    }
}

} // namespace

int main() {
    const std::vector<std::string> argv = utf8Arguments();
    const int argc = static_cast<int>(argv.size());
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--version") {
            std::printf("GTA5.exe stand-in for Glowmender %s\n", GLOWMENDER_VERSION);
            return 0;
        } else if (arg == "--scenario" && hasValue) {
            options.scenarioPath = argv[++i];
        } else if (arg == "--transcript" && hasValue) {
            options.transcriptPath = argv[++i];
        } else if (arg == "--play") {
            options.play = true;
        } else if (arg == "--addresses" && hasValue) {
            options.addressesPath = argv[++i];
        } else if (arg == "--echo" && hasValue) {
            const std::string value = argv[++i];
            if (value == "feed") {
                options.echo = ConsoleEcho::FeedOnly;
            } else if (value == "events") {
                options.echo = ConsoleEcho::Events;
            } else if (value == "all") {
                options.echo = ConsoleEcho::Everything;
            } else if (value == "none") {
                options.echo = ConsoleEcho::Nothing;
            } else {
                return usage("--echo takes feed, events, all or none");
            }
        } else if (arg == "--color" && hasValue) {
            options.colour = argv[++i];
            if (options.colour != "auto" && options.colour != "always" &&
                options.colour != "never") {
                return usage("--color takes auto, always or never");
            }
        } else if (arg == "--tick-times" && hasValue) {
            options.tickTimesPath = argv[++i];
        } else if (arg == "--standin-times" && hasValue) {
            options.standInTimesPath = argv[++i];
        } else if (arg == "--longest-component" && hasValue) {
            options.longestComponentPath = argv[++i];
        } else if (arg == "--realtime-ms" && hasValue) {
            options.realtimePace =
                static_cast<unsigned>(std::strtoul(argv[++i].c_str(), nullptr, 10));
            if (options.realtimePace == 0 || options.realtimePace > 10000) {
                return usage("--realtime-ms takes 1 to 10000");
            }
        } else if (arg == "--frame-ms" && hasValue) {
            options.frameMilliseconds =
                static_cast<unsigned>(std::strtoul(argv[++i].c_str(), nullptr, 10));
        } else {
            return usage(("unknown argument " + arg).c_str());
        }
    }

    Scenario scenario;
    if (!options.scenarioPath.empty()) {
        std::string text;
        if (!readWholeFile(options.scenarioPath, text)) {
            return usage(("cannot read scenario " + options.scenarioPath).c_str());
        }
        std::string error;
        if (!parseScenario(text, scenario, error, options.realtimePace)) {
            std::fprintf(stderr, "GTA5.exe (stand-in): %s: %s\n", options.scenarioPath.c_str(),
                         error.c_str());
            return 2;
        }
    }

    const bool colour =
        options.colour == "always" || (options.colour == "auto" && stdoutIsTerminal());
    setConsoleEcho(options.echo, colour);
    if (!openTranscript(options.transcriptPath)) {
        return usage(("cannot write transcript " + options.transcriptPath).c_str());
    }
    if (scenario.realtimeMilliseconds != 0) {
        startTranscriptTimes();
    }
    simSetRecorder(recordFromHook);
    failRunsThatCrash();

    const std::wstring gameFolder = folderOfExecutable();
    std::string error;
    if (!setLoaderActions(scenario.loaderActions, error) ||
        !prepareGameImage(scenario.switches, error)) {
        recordLine("game: refusing to run: " + error);
        std::fprintf(stderr, "GTA5.exe (stand-in): refusing to run: %s\n", error.c_str());
        closeTranscript();
        return 3;
    }
    if (!options.addressesPath.empty() && !writeGameAddresses(options.addressesPath)) {
        return usage(("cannot write addresses " + options.addressesPath).c_str());
    }
    if (!startInputThread()) {
        std::fprintf(stderr, "GTA5.exe (stand-in): cannot start the input thread\n");
        return 3;
    }
    if (scenario.keysDuringTicks) {
        deliverKeysDuringTicks(scenario.keySeed);
    }

    // As an ASI loader does: every *.asi beside the executable, in name order.
    std::vector<LoadedPlugin> plugins;
    beginPluginLoading();
    for (const std::wstring& file : pluginsInFolder(gameFolder)) {
        const std::string name = utf8Text(file);
        const std::wstring path = anyLength(gameFolder + file);
        if (loadPlugin(name, path) != nullptr) {
            plugins.push_back({name, path});
        }
    }
    endPluginLoading();

    unsigned framesRun = scenario.frames;
    if (options.play) {
        framesRun = playUntilQuit(options.frameMilliseconds != 0 ? options.frameMilliseconds : 33);
    }
    std::size_t next = 0;
    // The time the frame spends in the scripts, kept in memory and written after the last frame
    // so that writing it costs no frame anything.
    std::vector<LONGLONG> tickTimes;
    std::vector<LONGLONG> standInTimes;
    LARGE_INTEGER counterFrequency;
    QueryPerformanceFrequency(&counterFrequency);
    // Paced by the performance counter: Wine's tick count moves in steps of about 16 ms.
    LARGE_INTEGER firstFrame;
    QueryPerformanceCounter(&firstFrame);
    for (unsigned frame = 0; !options.play && frame < scenario.frames; ++frame) {
        if (scenario.realtimeMilliseconds != 0) {
            // Paced by the clock, not slept after: a slow frame delays only itself.
            const LONGLONG due = firstFrame.QuadPart + counterFrequency.QuadPart * frame *
                                                           scenario.realtimeMilliseconds / 1000;
            sleepUntilCount(due, counterFrequency.QuadPart);
        }
        recordLine("frame " + std::to_string(frame));
        for (; next < scenario.actions.size() && scenario.actions[next].frame <= frame; ++next) {
            performAction(scenario.actions[next]);
        }
        for (; scenario.keysDuringTicks && next < scenario.actions.size() &&
               scenario.actions[next].frame == frame + 1 &&
               scenario.actions[next].kind == ActionKind::Key;
             ++next) {
            queueKeyForTick(scenario.actions[next].message);
        }
        LARGE_INTEGER tickStart;
        LARGE_INTEGER tickEnd;
        QueryPerformanceCounter(&tickStart);
        simRunFrame(frame);
        QueryPerformanceCounter(&tickEnd);
        if (!options.tickTimesPath.empty()) {
            tickTimes.push_back(tickEnd.QuadPart - tickStart.QuadPart);
        }
        if (!options.standInTimesPath.empty()) {
            standInTimes.push_back(simLastFrameStandInTime());
        }
        finishFrameKeys();
        if (options.frameMilliseconds != 0) {
            Sleep(options.frameMilliseconds);
        }
    }
    finishBackgroundActions();
    // Nanoseconds, one frame a line.
    const auto writeTimes = [&](const std::string& path, const std::vector<LONGLONG>& counts) {
        if (!path.empty()) {
            std::ofstream times(path, std::ios::binary);
            for (const LONGLONG ticks : counts) {
                times << ticks * 1000000000 / counterFrequency.QuadPart << "\n";
            }
        }
    };
    writeTimes(options.tickTimesPath, tickTimes);
    writeTimes(options.standInTimesPath, standInTimes);
    if (!options.longestComponentPath.empty()) {
        appendLongestComponent(options.longestComponentPath);
    }

    for (auto plugin = plugins.rbegin(); plugin != plugins.rend(); ++plugin) {
        // Another plugin or the scenario may have unloaded this one already, and the scenario
        // may have loaded it again: what counts is the module loaded from its path now.
        HMODULE stillLoaded = nullptr;
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, plugin->path.c_str(),
                                &stillLoaded)) {
            recordLine("game: " + plugin->name + " was unloaded already");
            continue;
        }
        unloadPlugin(plugin->name, stillLoaded);
    }
    const bool roomsKept = reportGameImage();
    reportWorldAtEnd();
    stopInputThread();
    recordLine("game: ended after " + std::to_string(framesRun) + " frames; " +
               std::to_string(simRegisteredScripts()) + " script(s) and " +
               std::to_string(simRegisteredHandlers()) + " keyboard handler(s) still registered");
    int status = checkExpectations(scenario, plugins.size(), simScriptsEverRegistered());
    if (!roomsKept) {
        reportRunFailure("a buffer changed at or past the end of the room it offers");
        status = status != 0 ? status : roomOverrunStatus;
    }
    closeTranscript();
    return status;
}
