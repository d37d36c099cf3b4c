#include "actions.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "gamedata.h"
#include "simhook.h"
#include "transcript.h"

namespace {

HANDLE inputThread;
HANDLE messageReady;
HANDLE messageDelivered;
KeyMessage pendingMessage;
volatile bool stopping;

std::string describe(const KeyMessage& m) {
    char line[200];
    std::snprintf(
        line, sizeof line,
        "input: key %lu (repeats %u, scan 0x%02X, extended %d, alt %d, was down %d, up %d)", m.key,
        m.repeats, m.scanCode, m.isExtended, m.isWithAlt, m.wasDownBefore, m.isUpNow);
    return line;
}

DWORD WINAPI inputLoop(void* started) {
    SetEvent(started);
    for (;;) {
        WaitForSingleObject(messageReady, INFINITE);
        if (stopping) {
            return 0;
        }
        recordLine(describe(pendingMessage));
        const KeyMessage& m = pendingMessage;
        simKeyboardMessage(m.key, m.repeats, m.scanCode, m.isExtended, m.isWithAlt, m.wasDownBefore,
                           m.isUpNow);
        SetEvent(messageDelivered);
    }
}

void deliver(const KeyMessage& message) {
    pendingMessage = message;
    SetEvent(messageReady);
    WaitForSingleObject(messageDelivered, INFINITE);
}

void writeFile(const Action& action, const char* mode) {
    FILE* file = std::fopen(action.path.c_str(), mode);
    if (file == nullptr) {
        recordLine("game: cannot write " + action.path);
        return;
    }
    std::fwrite(action.text.data(), 1, action.text.size(), file);
    std::fclose(file);
    recordLine("game: " + std::string(mode[0] == 'w' ? "wrote " : "appended to ") + action.path +
               " (" + std::to_string(action.text.size()) + " bytes)");
}

std::string gameFolder() {
    static const std::string folder = [] {
        char path[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, path);
        std::string text = path;
        if (!text.empty() && text.back() != '\\') {
            text += '\\';
        }
        return text;
    }();
    return folder;
}

} // namespace

bool startInputThread() {
    gameFolder();
    messageReady = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    messageDelivered = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    inputThread = CreateThread(nullptr, 0, inputLoop, started, 0, nullptr);
    // Returns once the thread runs, its start-up in every module done: nothing of it may overlap
    // what the game does to its own image next.
    const bool running = inputThread != nullptr && WaitForSingleObject(started, INFINITE) == WAIT_OBJECT_0;
    CloseHandle(started);
    return messageReady && messageDelivered && running;
}

void stopInputThread() {
    stopping = true;
    SetEvent(messageReady);
    WaitForSingleObject(inputThread, INFINITE);
    CloseHandle(inputThread);
}

void performAction(const Action& action) {
    switch (action.kind) {
    case ActionKind::Key:
        deliver(action.message);
        break;
    case ActionKind::Sleep:
        recordLine("game: sleep " + std::to_string(action.milliseconds) + " ms");
        Sleep(action.milliseconds);
        break;
    case ActionKind::Write:
        writeFile(action, "wb");
        break;
    case ActionKind::Append:
        writeFile(action, "ab");
        break;
    case ActionKind::Delete:
        recordLine("game: delete " + action.path +
                   (DeleteFileA(action.path.c_str()) ? "" : " (failed)"));
        break;
    case ActionKind::MakeDirectory:
        recordLine("game: mkdir " + action.path +
                   (CreateDirectoryA(action.path.c_str(), nullptr) ? "" : " (failed)"));
        break;
    case ActionKind::RemoveDirectory:
        recordLine("game: rmdir " + action.path +
                   (RemoveDirectoryA(action.path.c_str()) ? "" : " (failed)"));
        break;
    case ActionKind::ChangeDirectory: {
        // Relative to the game folder, wherever the current directory is now.
        const std::string target = gameFolder() + action.path;
        recordLine("game: chdir " + action.path +
                   (SetCurrentDirectoryA(target.c_str()) ? "" : " (failed)"));
        break;
    }
    case ActionKind::Thread: {
        recordLine("game: start a thread");
        HANDLE thread = CreateThread(
            nullptr, 0, [](void*) -> DWORD { return 0; }, nullptr, 0, nullptr);
        if (thread != nullptr) {
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        }
        recordLine("game: thread ended");
        break;
    }
    case ActionKind::ReplaceLightningObject:
        gameVfxLightningObjectRef = &gameReplacedVfxLightningObject;
        recordLine("game: the lightning object is replaced");
        break;
    case ActionKind::Wake:
        recordLine("game: wake parked scripts");
        simWakeParkedScripts();
        break;
    }
}
