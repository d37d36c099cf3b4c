#include "crashes.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "common/transcript_text.h"
#include "transcript.h"

namespace {

std::atomic<int> pluginEntries;

// `kind` names the exception, `during` what the game was doing (or nothing).
[[noreturn]] void failCrashedRun(const EXCEPTION_RECORD& record, const char* kind,
                                 const char* during) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(record.ExceptionCode));
    std::string problem =
        std::string(kind) + " " + code + " " + whereIs(record.ExceptionAddress) + during;
    if ((record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION ||
         record.ExceptionCode == STATUS_GUARD_PAGE_VIOLATION) &&
        record.NumberParameters >= 2) {
        const ULONG_PTR access = record.ExceptionInformation[0];
        problem += access == 0 ? ", reading " : access == 1 ? ", writing " : ", executing ";
        problem +=
            "an address " + whereIs(reinterpret_cast<const void*>(record.ExceptionInformation[1]));
    }
    reportRunFailure(problem);
    std::fflush(stderr);
    closeTranscript();
    TerminateProcess(GetCurrentProcess(), crashedStatus);
    for (;;) {
    }
}

// Left to Wine, a crash ends the process with the exception code's low byte as its status: 5 for
// an access violation, as for an overrun, 1 for a guard page.
LONG WINAPI failUnhandled(EXCEPTION_POINTERS* exception) {
    failCrashedRun(*exception->ExceptionRecord, "unhandled exception", "");
}

bool inPlugin(const void* address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module)) {
        return false;
    }
    const std::string name = moduleName(module);
    return name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".asi") == 0;
}

// Sees each exception first, before any handler: only one raised in a plugin's own code while
// the loader runs its entry point is taken, since the loader would handle that one itself.
LONG WINAPI failInPluginEntry(EXCEPTION_POINTERS* exception) {
    if (pluginEntries.load() > 0 && inPlugin(exception->ExceptionRecord->ExceptionAddress)) {
        failCrashedRun(*exception->ExceptionRecord, "exception",
                       " while the game loaded or unloaded plugins");
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void failRunsThatCrash() {
    SetUnhandledExceptionFilter(failUnhandled);
    AddVectoredExceptionHandler(1, failInPluginEntry);
}

void reportRunFailure(const std::string& problem) {
    recordLine("game: run failed: " + problem);
    std::fprintf(stderr, "GTA5.exe (stand-in): run failed: %s\n", problem.c_str());
}

HMODULE loadPlugin(const std::string& name, const std::wstring& path) {
    recordLine("game: loading " + name);
    ++pluginEntries;
    HMODULE module = LoadLibraryW(path.c_str());
    const DWORD error = GetLastError();
    --pluginEntries;
    if (module == nullptr) {
        recordLine("game: " + name + " failed to load (error " + std::to_string(error) + ")");
    } else {
        recordLine("game: loaded " + name);
    }
    return module;
}

void unloadPlugin(const std::string& name, HMODULE module) {
    recordLine("game: unloading " + name);
    ++pluginEntries;
    FreeLibrary(module);
    --pluginEntries;
    recordLine("game: unloaded " + name);
}
