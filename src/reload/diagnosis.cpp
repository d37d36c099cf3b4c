#include "reload/diagnosis.h"

#include <windows.h>

#include <string>
#include <vector>

#include "log/log.h"
#include "reload/namecheck.h"
#include "reload/notify.h"
#include "reload/passclock.h"
#include "reload/reloadlog.h"
#include "reload/stepfiles.h"
#include "reload/xmlcheck.h"

namespace {

bool checkFiles;
bool logReloads;

// Said once per game session.
NameNoteMemory nameMemory;

// A file the pass did not hand over, as the reload log tells it.
struct FileEvent {
    std::size_t step;
    const char* shown;
    LoggedOutcome outcome;
    TextPosition position;
};

// The pass being diagnosed: one at a time, in the script context.
struct PassState {
    const ReloadHooks* ownHooks = nullptr;
    LARGE_INTEGER start{};
    std::vector<FileEvent> events;
    unsigned steps = 0;  // steps with an entry
    unsigned failed = 0; // of those, steps with a failure or a refusal among their entries
};
PassState current;

const char* causeName(ReloadCause cause) {
    switch (cause) {
    case ReloadCause::key:
        return "key";
    case ReloadCause::save:
        return "save";
    case ReloadCause::compare:
        return "compare";
    }
    return "key";
}

// What one step's entries said, for the closing entry, which counts steps, not entries: the
// timecycle step logs each refused file besides its own outcome.
struct StepEntries {
    bool any = false;
    bool failed = false;
};

void logEntry(const ReloadPass& pass, StepEntries& entries, const char* name, LoggedOutcome outcome,
              double milliseconds, TextPosition position = {}) {
    logInfo(reloadLogEntry(causeName(pass.cause), name, outcome, milliseconds, position).c_str());
    entries.any = true;
    entries.failed = entries.failed || isFailedOutcome(outcome);
}

bool checkFile(void*, const ReloadPass&, std::size_t step, const StepFile& file,
               const std::string& bytes) {
    const DataFileCheck check = checkDataFile(step, bytes.data(), bytes.size());
    switch (check.verdict) {
    case DataFileVerdict::ok:
        return true;
    case DataFileVerdict::tooLarge:
        showNotification("~r~Error:~w~ %s is too large to check (over %s); it was not reloaded",
                         file.shown, xmlCheckSizeLimitText);
        current.events.push_back({step, file.shown, LoggedOutcome::tooLarge, {}});
        return false;
    case DataFileVerdict::notValidXml:
        break;
    }
    showNotification("~r~Error:~w~ %s is not valid XML (line %u, column %u: %s)", file.shown,
                     check.xml.position.line, check.xml.position.column, check.xml.description);
    current.events.push_back({step, file.shown, LoggedOutcome::notValidXml, check.xml.position});
    return false;
}

void fileTested(void*, const ReloadPass& pass, std::size_t step, const StepFile& file,
                FileFate fate, const std::string* bytes) {
    if (fate == FileFate::unreadable) {
        current.events.push_back({step, file.shown, LoggedOutcome::unreadable, {}});
    }
    const ReloadHooks* own = current.ownHooks;
    if (own != nullptr && own->fileTested != nullptr) {
        own->fileTested(own->fileUser, pass, step, file, fate, bytes);
    }
}

void stepDone(void*, const ReloadPass& pass, std::size_t step) {
    const StepRun& run = pass.runs[step];
    StepEntries entries;
    for (const FileEvent& event : current.events) {
        if (event.step == step) {
            logEntry(pass, entries, event.shown, event.outcome, 0, event.position);
        }
    }
    const char* name = reloadSteps[step].name;
    switch (run.outcome) {
    case StepOutcome::ranOk:
        logEntry(pass, entries, name, LoggedOutcome::ok, run.milliseconds);
        break;
    case StepOutcome::loaderFailed:
        logEntry(pass, entries, name, LoggedOutcome::failed, run.milliseconds);
        break;
    case StepOutcome::noGameTarget:
        logEntry(pass, entries, name, LoggedOutcome::noWeatherEntry, run.milliseconds);
        break;
    default:
        break; // absent, or its refusals were told above
    }
    if (entries.any) {
        ++current.steps;
        current.failed += entries.failed ? 1 : 0;
    }
    const ReloadHooks* own = current.ownHooks;
    if (own != nullptr && own->stepDone != nullptr) {
        own->stepDone(own->stepUser, pass, step);
    }
}

// The names of the files (not folders) in one folder under the current directory.
void listFiles(const char* folder, std::vector<std::string>& paths) {
    WIN32_FIND_DATAA entry;
    const std::string pattern = std::string(folder) + "\\*";
    HANDLE search = FindFirstFileA(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            std::string path = std::string(folder) + "/" + entry.cFileName;
            for (char& c : path) {
                c = c == '\\' ? '/' : c;
            }
            paths.push_back(path);
        }
    } while (FindNextFileA(search, &entry) != 0);
    FindClose(search);
}

} // namespace

void setReloadDiagnosis(bool checkFilesOn, bool logReloadsOn) {
    checkFiles = checkFilesOn;
    logReloads = logReloadsOn;
}

bool beginReloadDiagnosis(ReloadPass& pass, ReloadHooks& hooks) {
    if (!checkFiles && !logReloads) {
        return false;
    }
    current = PassState{};
    current.ownHooks = pass.hooks;
    if (pass.hooks != nullptr) {
        hooks = *pass.hooks;
    }
    if (checkFiles) {
        hooks.readBytes = true;
        // One byte past the limit tells a file that is too large without reading all of it.
        hooks.readLimit = xmlCheckSizeLimit + 1;
        hooks.checkFile = checkFile;
    }
    if (logReloads) {
        hooks.fileTested = fileTested;
        hooks.stepDone = stepDone;
    }
    pass.hooks = &hooks;
    QueryPerformanceCounter(&current.start);
    return true;
}

void endReloadDiagnosis(ReloadPass& pass) {
    const double elapsed = millisecondsSince(current.start);
    pass.hooks = current.ownHooks;
    if (logReloads) {
        logInfo(reloadLogClosing(causeName(pass.cause), current.steps, current.failed, elapsed)
                    .c_str());
    }
    if (pass.mode == ReloadMode::pluginFiles) {
        postNameNotes();
    }
    current = PassState{};
}

void postNameNotes() {
    if (!checkFiles) {
        return;
    }
    std::vector<std::string> present;
    listFiles("Glowmender", present);
    listFiles("Glowmender\\timecycle", present);
    const char* const lensFlares[] = {lensFlareStepFiles[0].path, lensFlareStepFiles[1].path,
                                      lensFlareStepFiles[2].path};
    for (const std::string& note : nameNotes(present, passFilePaths, lensFlares, nameMemory)) {
        showNotification("%s", note.c_str());
    }
}
