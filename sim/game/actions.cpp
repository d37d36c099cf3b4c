#include "actions.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/wide_text.h"
#include "crashes.h"
#include "gamedata.h"
#include "gameimage.h"
#include "simhook.h"
#include "transcript.h"

namespace {

HANDLE inputThread;
HANDLE messageReady;
HANDLE messageBegun;
HANDLE messageDelivered;
KeyMessage pendingMessage;
bool deliveryOpen; // a message handed to the input thread and not yet delivered
volatile bool stopping;

// In the mode where key messages arrive while scripts run: the messages of the current frame,
// still to go out, and the choice of the points at which they do.
std::deque<KeyMessage> queuedKeys;
std::mt19937 keyRandom;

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
        SetEvent(messageBegun);
        simKeyboardMessage(m.key, m.repeats, m.scanCode, m.isExtended, m.isWithAlt, m.wasDownBefore,
                           m.isUpNow);
        SetEvent(messageDelivered);
    }
}

void awaitDelivery() {
    if (deliveryOpen) {
        WaitForSingleObject(messageDelivered, INFINITE);
        deliveryOpen = false;
    }
}

// Hands the message to the input thread and returns as its delivery begins, so that the handlers
// run while the caller goes on. Messages go out one at a time, in order.
void release(const KeyMessage& message) {
    awaitDelivery();
    pendingMessage = message;
    deliveryOpen = true;
    SetEvent(messageReady);
    WaitForSingleObject(messageBegun, INFINITE);
}

void deliver(const KeyMessage& message) {
    release(message);
    awaitDelivery();
}

// The folder the game started in, which chdir paths are relative to.
std::wstring gameFolder() {
    static const std::wstring folder = [] {
        std::wstring text(32768, L'\0');
        text.resize(GetCurrentDirectoryW(static_cast<DWORD>(text.size()), text.data()));
        if (!text.empty() && text.back() != L'\\') {
            text += L'\\';
        }
        return text;
    }();
    return folder;
}

std::string failure(const char* what) {
    return std::string(" (") + what + " failed, error " + std::to_string(GetLastError()) + ")";
}

// Writes all of `text` to `path`, creating or truncating it (or appending). An empty answer
// means done; otherwise it says what failed.
std::string putFile(const std::string& path, const std::string& text, bool append) {
    HANDLE file = CreateFileW(wideText(path).c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return failure("open");
    }
    DWORD written = 0;
    const bool ok = text.empty() || (WriteFile(file, text.data(), static_cast<DWORD>(text.size()),
                                               &written, nullptr) &&
                                     written == text.size());
    std::string problem = ok ? std::string() : failure("write");
    CloseHandle(file);
    return problem;
}

std::string byteCount(const std::string& text) {
    return " (" + std::to_string(text.size()) + " bytes)";
}

void writeFile(const Action& action, bool append) {
    const std::string problem = putFile(action.path, action.text, append);
    if (!problem.empty()) {
        recordLine("game: cannot write " + action.path + problem);
        return;
    }
    recordLine("game: " + std::string(append ? "appended to " : "wrote ") + action.path +
               byteCount(action.text));
}

// As editors that save to a temporary file and rename it over the original do.
void replaceFile(const Action& action) {
    const std::string temporary = action.path + ".tmp";
    std::string problem = putFile(temporary, action.text, false);
    if (problem.empty() && !MoveFileExW(wideText(temporary).c_str(), wideText(action.path).c_str(),
                                        MOVEFILE_REPLACE_EXISTING)) {
        problem = failure("rename");
    }
    recordLine("game: replaced " + action.path + " through " + temporary +
               (problem.empty() ? byteCount(action.text) : problem));
}

void recreateFile(const Action& action) {
    std::string problem;
    if (!DeleteFileW(wideText(action.path).c_str())) {
        problem = failure("delete");
    } else {
        problem = putFile(action.path, action.text, false);
    }
    recordLine("game: deleted and created " + action.path +
               (problem.empty() ? byteCount(action.text) : problem));
}

void touchFile(const Action& action) {
    HANDLE file = CreateFileW(wideText(action.path).c_str(), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string problem;
    if (file == INVALID_HANDLE_VALUE) {
        problem = failure("open");
    } else {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        if (!SetFileTime(file, nullptr, nullptr, &now)) {
            problem = failure("setting the time");
        }
        CloseHandle(file);
    }
    recordLine("game: touched " + action.path + problem);
}

// The whole of a file, read with every sharing an editor allows; false when it cannot be read.
bool readWholeFile(const std::string& path, std::string& text, std::string& problem) {
    HANDLE file = CreateFileW(wideText(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        problem = failure("open");
        return false;
    }
    text.clear();
    char buffer[4096];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != 0) && got != 0) {
        text.append(buffer, got);
    }
    if (!ok) {
        problem = failure("read");
    }
    CloseHandle(file);
    return ok;
}

// A text of an edit as the transcript quotes it: line ends shown as escapes, on one line.
std::string quotedChange(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        out += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
    }
    return out + "\"";
}

// As an editor saves one change: the first occurrence of the old text made the new one, the
// file written in place.
void editFile(const Action& action) {
    const std::string& before = action.pieces[0];
    const std::string& after = action.pieces[1];
    std::string text;
    std::string problem;
    if (!readWholeFile(action.path, text, problem)) {
        recordLine("game: cannot edit " + action.path + problem);
        return;
    }
    const std::size_t at = text.find(before);
    if (at == std::string::npos) {
        recordLine("game: cannot edit " + action.path + ": no " + quotedChange(before) + " in it");
        return;
    }
    text.replace(at, before.size(), after);
    problem = putFile(action.path, text, false);
    recordLine(std::string("game: ") + (problem.empty() ? "edited " : "cannot edit ") +
               action.path + ": " + quotedChange(before) + " to " + quotedChange(after) +
               (problem.empty() ? byteCount(text) : problem));
}

// Work that goes on while frames run: a burst of writes, a held file, a file written in pieces.
struct BackgroundWork {
    Action action;
    HANDLE held = INVALID_HANDLE_VALUE; // the held file, or the one being written in pieces
};
std::vector<HANDLE> backgroundThreads;

std::string numbered(const std::string& text, unsigned number) {
    std::string out = text;
    const std::string mark = "{n}";
    for (std::size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at)) {
        out.replace(at, mark.size(), std::to_string(number));
        at += std::to_string(number).size();
    }
    return out;
}

// Sleeps until `due` (a GetTickCount64 time): each write of a burst or of pieces is due a fixed
// time after the first, so a loaded machine that wakes this thread late moves no write, and the
// writes still end when the scenario planned them to.
void sleepUntil(ULONGLONG due) {
    for (ULONGLONG now = GetTickCount64(); now < due; now = GetTickCount64()) {
        Sleep(static_cast<DWORD>(due - now));
    }
}

// Writes one piece at the end of what the handle wrote so far, and records it.
void writePiece(HANDLE file, const Action& action, std::size_t index) {
    const std::string& piece = action.pieces[index];
    DWORD written = 0;
    const bool ok =
        piece.empty() ||
        (WriteFile(file, piece.data(), static_cast<DWORD>(piece.size()), &written, nullptr) &&
         written == piece.size());
    recordLine("game: piece " + std::to_string(index + 1) + " of " +
               std::to_string(action.pieces.size()) + " to " + action.path +
               (ok ? byteCount(piece) : failure("write")));
}

DWORD WINAPI backgroundLoop(void* parameter) {
    const std::unique_ptr<BackgroundWork> work(static_cast<BackgroundWork*>(parameter));
    const Action& action = work->action;
    if (action.kind == ActionKind::Pieces) {
        const ULONGLONG first = GetTickCount64();
        for (std::size_t i = 1; i < action.pieces.size(); ++i) {
            sleepUntil(first + static_cast<ULONGLONG>(i) * action.milliseconds);
            writePiece(work->held, action, i);
        }
        CloseHandle(work->held);
        return 0;
    }
    if (action.kind == ActionKind::Hold) {
        Sleep(action.milliseconds);
        CloseHandle(work->held);
        recordLine("game: released " + action.path);
        return 0;
    }
    const ULONGLONG first = GetTickCount64();
    for (unsigned i = 1; i <= action.count; ++i) {
        sleepUntil(first + static_cast<ULONGLONG>(i - 1) * action.milliseconds);
        const std::string text = numbered(action.text, i);
        const std::string problem = putFile(action.path, text, false);
        recordLine("game: burst write " + std::to_string(i) + " of " +
                   std::to_string(action.count) + " to " + action.path +
                   (problem.empty() ? byteCount(text) : problem));
    }
    return 0;
}

void startInBackground(std::unique_ptr<BackgroundWork> work) {
    HANDLE thread = CreateThread(nullptr, 0, backgroundLoop, work.get(), 0, nullptr);
    if (thread == nullptr) {
        recordLine("game: cannot start the background work for " + work->action.path);
        if (work->held != INVALID_HANDLE_VALUE) {
            CloseHandle(work->held);
        }
        return;
    }
    work.release();
    backgroundThreads.push_back(thread);
}

void holdFile(const Action& action) {
    // No sharing at all: every other open fails with a sharing violation until it is closed.
    HANDLE file = CreateFileW(wideText(action.path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        recordLine("game: cannot hold " + action.path + failure("open"));
        return;
    }
    recordLine("game: holding " + action.path + " with no sharing for " +
               std::to_string(action.milliseconds) + " ms");
    auto work = std::make_unique<BackgroundWork>();
    work->action = action;
    work->held = file;
    startInBackground(std::move(work));
}

// As a player's delete in a file manager does: the folder, with all it holds, is moved to the
// recycle bin, here `.recycle` in the game folder. A plain RemoveDirectory would not do: under
// Wine a folder that a plugin's change notification still has open is only marked for deletion,
// stays where it is, and no folder of its name can be made until the plugin lets go of it.
void removeFolder(const Action& action) {
    static unsigned removed = 0;
    const std::wstring path = wideText(action.path);
    std::string folder = action.path;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) {
        folder.pop_back();
    }
    const std::size_t slash = folder.find_last_of("/\\");
    // Numbered, so that a folder removed twice keeps both.
    const std::string name =
        std::to_string(++removed) + "-" + folder.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::wstring bin = gameFolder() + L".recycle";
    const DWORD attributes = GetFileAttributesW(path.c_str());
    std::string problem;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        problem = failure("finding the folder");
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        problem = " (failed: not a folder)";
    } else if (!CreateDirectoryW(bin.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        problem = failure("making .recycle");
    } else if (!MoveFileExW(path.c_str(), (bin + L"\\" + wideText(name)).c_str(), 0)) {
        problem = failure("moving");
    } else if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        problem = " (failed: still there after the move)";
    }
    recordLine("game: rmdir " + action.path +
               (problem.empty() ? ", moved to .recycle/" + name : problem));
}

void startBurst(const Action& action) {
    recordLine("game: burst of " + std::to_string(action.count) + " writes to " + action.path +
               ", " + std::to_string(action.milliseconds) + " ms apart");
    auto work = std::make_unique<BackgroundWork>();
    work->action = action;
    startInBackground(std::move(work));
}

// The file truncated and its first piece written now, in this frame; the others follow from the
// background through the same handle, as a program that writes a file in parts does.
void startPieces(const Action& action) {
    HANDLE file = CreateFileW(wideText(action.path).c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        recordLine("game: cannot write " + action.path + " in pieces" + failure("open"));
        return;
    }
    recordLine("game: writing " + action.path + " in " + std::to_string(action.pieces.size()) +
               " pieces, " + std::to_string(action.milliseconds) + " ms apart");
    writePiece(file, action, 0);
    if (action.pieces.size() == 1) {
        CloseHandle(file);
        return;
    }
    auto work = std::make_unique<BackgroundWork>();
    work->action = action;
    work->held = file;
    startInBackground(std::move(work));
}

// Wine's kernel32 export that names a Windows path's Unix file: a string on the process heap.
using UnixFileName = char*(__cdecl*)(const wchar_t*);

UnixFileName wineUnixFileName() {
    return reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
}

std::wstring fullPath(const std::string& path) {
    const std::wstring relative = wideText(path);
    std::wstring full(32768, L'\0');
    full.resize(
        GetFullPathNameW(relative.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    return full;
}

// One of Linux's own calls on two Unix names (x86-64 numbers: 82 rename, 88 symlink), which no
// Windows function reaches. Answers what failed, or nothing.
std::string hostCall(UnixFileName unixName, long number, const char* what, const std::string& first,
                     const std::string& second) {
    char* unixFirst = unixName(fullPath(first).c_str());
    char* unixSecond = unixName(fullPath(second).c_str());
    std::string problem;
    if (unixFirst == nullptr || unixSecond == nullptr) {
        problem = " (no Unix name for a path)";
    } else {
        long result = 0;
        asm volatile("syscall"
                     : "=a"(result)
                     : "a"(number), "D"(unixFirst), "S"(unixSecond)
                     : "rcx", "r11", "memory");
        if (result < 0) {
            problem = std::string(" (") + what + " failed, errno " + std::to_string(-result) + ")";
        }
    }
    HeapFree(GetProcessHeap(), 0, unixFirst);
    HeapFree(GetProcessHeap(), 0, unixSecond);
    return problem;
}

// A symbolic link made by the host. Wine's CreateSymbolicLinkW reports success and makes
// nothing, so under Wine the link is made between the two Unix names with the host's call.
std::string hostSymbolicLink(UnixFileName unixName, const std::string& link,
                             const std::string& target) {
    return hostCall(unixName, 88, "symlink", target, link);
}

void makeSymbolicLink(const Action& action) {
    std::string problem;
    if (const UnixFileName unixName = wineUnixFileName()) {
        problem = hostSymbolicLink(unixName, action.path, action.text);
    } else if (!CreateSymbolicLinkW(wideText(action.path).c_str(), fullPath(action.text).c_str(),
                                    SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        problem = failure("CreateSymbolicLinkW");
    }
    recordLine("game: symlink " + action.path + " to " + action.text + problem);
}

// A link pointed elsewhere in one step, as ln -sf does: a new link beside it renamed over it.
// Under Wine the host renames the link itself; Wine's own rename would open what it leads to.
void pointLinkElsewhere(const Action& action) {
    const std::string beside = action.path + ".relink";
    std::string problem;
    if (const UnixFileName unixName = wineUnixFileName()) {
        problem = hostSymbolicLink(unixName, beside, action.text);
        if (problem.empty()) {
            problem = hostCall(unixName, 82, "rename", beside, action.path);
        }
    } else if (!CreateSymbolicLinkW(wideText(beside).c_str(), fullPath(action.text).c_str(),
                                    SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        problem = failure("CreateSymbolicLinkW");
    } else if (!MoveFileExW(wideText(beside).c_str(), wideText(action.path).c_str(),
                            MOVEFILE_REPLACE_EXISTING)) {
        problem = failure("rename");
    }
    recordLine("game: relink " + action.path + " to " + action.text + problem);
}

void renameOver(const Action& action) {
    const bool renamed = MoveFileExW(wideText(action.path).c_str(), wideText(action.text).c_str(),
                                     MOVEFILE_REPLACE_EXISTING);
    recordLine("game: renamed " + action.path + " over " + action.text +
               (renamed ? "" : failure("rename")));
}

// CopyFileW writes into the file that is there, as a file manager's copy does, and gives it the
// last-write time of the one copied.
void copyOver(const Action& action) {
    const bool copied =
        CopyFileW(wideText(action.path).c_str(), wideText(action.text).c_str(), FALSE);
    recordLine("game: copied " + action.path + " over " + action.text +
               (copied ? "" : failure("CopyFileW")));
}

// All in this frame, before the script's tick: more names at once than a folder watch may hold.
void makeManyFiles(const Action& action) {
    unsigned made = 0;
    std::string problem;
    for (unsigned i = 1; i <= action.count && problem.empty(); ++i) {
        const std::string path = numbered(action.path, i);
        problem = putFile(path, action.text, false);
        if (problem.empty()) {
            ++made;
        } else {
            problem = "; " + path + problem;
        }
    }
    recordLine("game: made " + (problem.empty() ? "" : std::to_string(made) + " of ") +
               std::to_string(action.count) + " files " + action.path + " (" +
               std::to_string(action.text.size()) + " bytes each)" + problem);
}

void deleteManyFiles(const Action& action) {
    unsigned deleted = 0;
    for (unsigned i = 1; i <= action.count; ++i) {
        deleted += DeleteFileW(wideText(numbered(action.path, i)).c_str()) ? 1 : 0;
    }
    recordLine("game: deleted " +
               (deleted == action.count ? "" : std::to_string(deleted) + " of ") +
               std::to_string(action.count) + " files " + action.path);
}

// Gives the file at `from` the name `to` exactly, with the host's call under Wine. Answers what
// failed, or nothing.
std::string renameExactly(const std::string& from, const std::string& to) {
    const UnixFileName unixName = wineUnixFileName();
    if (unixName == nullptr) {
        return MoveFileExW(wideText(from).c_str(), wideText(to).c_str(), MOVEFILE_REPLACE_EXISTING)
                   ? std::string()
                   : failure("rename");
    }
    const std::size_t slash = to.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "." : to.substr(0, slash);
    char* unixFrom = unixName(fullPath(from).c_str());
    char* unixFolder = unixName(fullPath(folder).c_str());
    std::string problem;
    if (unixFrom == nullptr || unixFolder == nullptr) {
        problem = " (no Unix name for a path)";
    } else {
        const std::string unixTo = std::string(unixFolder) + "/" + to.substr(slash + 1);
        long result = 0;
        asm volatile("syscall"
                     : "=a"(result)
                     : "a"(82L), "D"(unixFrom), "S"(unixTo.c_str())
                     : "rcx", "r11", "memory");
        if (result < 0) {
            problem = " (rename failed, errno " + std::to_string(-result) + ")";
        }
    }
    HeapFree(GetProcessHeap(), 0, unixFrom);
    HeapFree(GetProcessHeap(), 0, unixFolder);
    return problem;
}

// A write where names have case, as when the game runs under Proton: the file named exactly so,
// beside any whose name differs from it only in case. Wine would open such another file for the
// name, so under Wine the bytes go to a temporary file that the host's own rename call (82 on
// x86-64) gives the name; on Windows the name is opened as ever.
void writeExactly(const Action& action) {
    const std::string temporary = action.path + ".exact-tmp";
    std::string problem = putFile(temporary, action.text, false);
    if (problem.empty()) {
        problem = renameExactly(temporary, action.path);
    }
    recordLine(problem.empty() ? "game: wrote " + action.path + " exactly" + byteCount(action.text)
                               : "game: cannot write " + action.path + " exactly" + problem);
}

// Waits, with no frame running, for another program to make the path, as a second game run from
// the same folder does when it got so far.
void awaitPath(const Action& action) {
    const std::wstring path = wideText(action.path);
    const ULONGLONG until = GetTickCount64() + action.milliseconds;
    bool there = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    while (!there && GetTickCount64() < until) {
        Sleep(10);
        there = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    recordLine("game: awaited " + action.path +
               (there ? "" : " (not there after " + std::to_string(action.milliseconds) + " ms)"));
}

void makeHardLink(const Action& action) {
    const bool made =
        CreateHardLinkW(wideText(action.path).c_str(), wideText(action.text).c_str(), nullptr);
    recordLine("game: hardlink " + action.path + " to " + action.text +
               (made ? "" : failure("CreateHardLinkW")));
}

} // namespace

bool startInputThread() {
    gameFolder();
    messageReady = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    messageDelivered = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    messageBegun = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    inputThread = CreateThread(nullptr, 0, inputLoop, started, 0, nullptr);
    // Returns once the thread runs, its start-up in every module done: nothing of it may overlap
    // what the game does to its own image next.
    const bool running =
        inputThread != nullptr && WaitForSingleObject(started, INFINITE) == WAIT_OBJECT_0;
    CloseHandle(started);
    return messageReady && messageDelivered && messageBegun && running;
}

void deliverKeysDuringTicks(unsigned seed) {
    keyRandom.seed(seed);
    simSetTickPoint(keyPoint);
    recordLine("game: key messages arrive while scripts run (seed " + std::to_string(seed) + ")");
}

void queueKeyForTick(const KeyMessage& message) {
    queuedKeys.push_back(message);
}

void keyPoint() {
    // Each point takes the next message at one chance in four, so over many runs a message lands
    // between any two calls the script makes into the hook or the game after its poll, or after
    // the tick, with the points of a long reload pass well covered.
    if (!queuedKeys.empty() && std::bernoulli_distribution(0.25)(keyRandom)) {
        release(queuedKeys.front());
        queuedKeys.pop_front();
    }
}

void finishFrameKeys() {
    while (!queuedKeys.empty()) {
        release(queuedKeys.front());
        queuedKeys.pop_front();
    }
    awaitDelivery();
}

void finishBackgroundActions() {
    if (!backgroundThreads.empty()) {
        recordLine("game: waiting for background actions");
    }
    for (HANDLE thread : backgroundThreads) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    backgroundThreads.clear();
}

void stopInputThread() {
    stopping = true;
    SetEvent(messageReady);
    WaitForSingleObject(inputThread, INFINITE);
    CloseHandle(inputThread);
}

// The handles this process holds: every value a handle may take, asked whether it names an object
// of this process. What a plugin leaks shows here. (The process's own handle count answers 0 under
// Wine, and the system-wide handle table makes Wine's server walk every process's handles, which
// under load has brought it down.) Wine hands out the lowest free values, so a thousand cover
// them all.
static long countOwnHandles() {
    constexpr std::uintptr_t highestValue = 0x1000;
    long own = 0;
    for (std::uintptr_t value = 4; value < highestValue; value += 4) {
        DWORD flags = 0;
        own += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) != 0 ? 1 : 0;
    }
    return own;
}

void performAction(const Action& action) {
    switch (action.kind) {
    case ActionKind::Key:
        deliver(action.message);
        break;
    case ActionKind::KeyHold:
        // The parser turns a held key into its messages; none reaches here.
        break;
    case ActionKind::Sleep:
        recordLine("game: sleep " + std::to_string(action.milliseconds) + " ms");
        Sleep(action.milliseconds);
        break;
    case ActionKind::Write:
        writeFile(action, false);
        break;
    case ActionKind::Append:
        writeFile(action, true);
        break;
    case ActionKind::Replace:
        replaceFile(action);
        break;
    case ActionKind::Recreate:
        recreateFile(action);
        break;
    case ActionKind::Touch:
        touchFile(action);
        break;
    case ActionKind::Edit:
        editFile(action);
        break;
    case ActionKind::Burst:
        startBurst(action);
        break;
    case ActionKind::Hold:
        holdFile(action);
        break;
    case ActionKind::Pieces:
        startPieces(action);
        break;
    case ActionKind::SymbolicLink:
        makeSymbolicLink(action);
        break;
    case ActionKind::HardLink:
        makeHardLink(action);
        break;
    case ActionKind::Relink:
        pointLinkElsewhere(action);
        break;
    case ActionKind::Rename:
        renameOver(action);
        break;
    case ActionKind::Copy:
        copyOver(action);
        break;
    case ActionKind::ManyFiles:
        makeManyFiles(action);
        break;
    case ActionKind::DeleteManyFiles:
        deleteManyFiles(action);
        break;
    case ActionKind::WriteExactly:
        writeExactly(action);
        break;
    case ActionKind::Await:
        awaitPath(action);
        break;
    case ActionKind::Delete:
        recordLine("game: delete " + action.path +
                   (DeleteFileW(wideText(action.path).c_str()) ? "" : " (failed)"));
        break;
    case ActionKind::MakeDirectory:
        recordLine("game: mkdir " + action.path +
                   (CreateDirectoryW(wideText(action.path).c_str(), nullptr) ? "" : " (failed)"));
        break;
    case ActionKind::RemoveDirectory:
        removeFolder(action);
        break;
    case ActionKind::ChangeDirectory: {
        // Relative to the game folder, wherever the current directory is now.
        const std::wstring target = gameFolder() + wideText(action.path);
        recordLine("game: chdir " + action.path +
                   (SetCurrentDirectoryW(target.c_str()) ? "" : " (failed)"));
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
    case ActionKind::Caption:
        recordLine("caption: " + action.text);
        break;
    case ActionKind::GameLoads:
        gameLoadsItsData();
        break;
    case ActionKind::Scribble:
        recordLine("game: scribble byte " + std::to_string(action.count) + " of " + action.path +
                   (scribbleGameBuffer(action.path, action.count) ? "" : " (no such byte)"));
        break;
    case ActionKind::Wake:
        recordLine("game: wake parked scripts");
        simWakeParkedScripts();
        break;
    case ActionKind::LoadSave:
        recordLine("game: a save loaded");
        simRestartScripts();
        break;
    case ActionKind::LoadPlugin:
        loadPlugin(action.path, gameFolder() + wideText(action.path));
        break;
    case ActionKind::UnloadPlugin: {
        const std::wstring path = gameFolder() + wideText(action.path);
        HMODULE module = GetModuleHandleW(path.c_str());
        if (module == nullptr) {
            recordLine("game: " + action.path + " is not loaded");
            break;
        }
        unloadPlugin(action.path, module);
        break;
    }
    case ActionKind::CountHandles:
        recordLine("game: " + std::to_string(countOwnHandles()) + " handles open");
        break;
    }
}
