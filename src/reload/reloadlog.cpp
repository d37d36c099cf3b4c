#include "reload/reloadlog.h"

#include <cstdio>

#include "text/feedtext.h"

namespace {

std::string milliseconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value < 0 ? 0.0 : value);
    return text;
}

} // namespace

bool isFailedOutcome(LoggedOutcome outcome) {
    return outcome != LoggedOutcome::ok;
}

std::string reloadLogEntry(const char* cause, const char* name, LoggedOutcome outcome,
                           double elapsed, TextPosition position, const char* words) {
    std::string entry = std::string("Reload (") + cause + "): " + name;
    switch (outcome) {
    case LoggedOutcome::ok:
        entry += " ok, " + milliseconds(elapsed) + " ms";
        break;
    case LoggedOutcome::failed:
        entry += " failed, " + milliseconds(elapsed) + " ms";
        break;
    case LoggedOutcome::notValidXml:
        entry += " not valid XML (line " + std::to_string(position.line) + ", column " +
                 std::to_string(position.column) +
                 (*words != '\0' ? std::string(": ") + words : "") + ")";
        break;
    case LoggedOutcome::tooLarge:
        entry += " too large to check (over " + fileSizeLimitText() + ")";
        break;
    case LoggedOutcome::unreadable:
        entry += " in use or unreadable";
        break;
    case LoggedOutcome::nameClash:
        entry += std::string(" not reloaded: it ") + words;
        break;
    case LoggedOutcome::noWeatherEntry:
        entry += " not reloaded: no weather entry";
        break;
    }
    return entry + "\n";
}

std::string reloadLogClosing(const char* cause, unsigned steps, unsigned failed, double elapsed) {
    return std::string("Reload (") + cause + ") done: " + std::to_string(steps) + " steps, " +
           std::to_string(failed) + " failed, " + milliseconds(elapsed) + " ms\n";
}

std::string noticesLostEntry(const char* folder) {
    return std::string("Folder watch: more changes at once in ") + folder +
           " than it holds; every file looked at again\n";
}

namespace {

// What started the pass; for the compare key, which way it went.
const char* causeName(const ReloadPass& pass) {
    switch (pass.cause) {
    case ReloadCause::key:
        return "key";
    case ReloadCause::save:
        return "save";
    case ReloadCause::compare:
        return pass.mode == ReloadMode::gameFiles ? "compare: the game's files"
                                                  : "compare: your files";
    case ReloadCause::previous:
        return "previous save";
    case ReloadCause::latest:
        return "latest save";
    }
    return "key";
}

void passBegun(void* user, const ReloadPass& pass) {
    ReloadLog& log = *static_cast<ReloadLog*>(user);
    log = ReloadLog{};
    log.start = pass.host->milliseconds();
}

void fileTested(void* user, const ReloadPass&, const FileHandOver& file) {
    ReloadLog& log = *static_cast<ReloadLog*>(user);
    if (file.fate == FileFate::refused || file.fate == FileFate::unreadable) {
        log.stepFiles.push_back(file);
    }
    if (file.fate == FileFate::handedOver) {
        for (const std::string& note : file.notes) {
            log.stepNotes.push_back(withoutColourCodes(note) + "\n");
        }
    }
}

LoggedOutcome loggedRefusal(const FileHandOver& file) {
    if (file.fate == FileFate::unreadable) {
        return LoggedOutcome::unreadable;
    }
    switch (file.refusal.reason) {
    case RefusalReason::tooLarge:
        return LoggedOutcome::tooLarge;
    case RefusalReason::nameClash:
        return LoggedOutcome::nameClash;
    case RefusalReason::none:
    case RefusalReason::notValidXml:
        break;
    }
    return LoggedOutcome::notValidXml;
}

// The closing entry counts steps, not entries: the timecycle step logs each refused file besides
// its own outcome.
void stepDone(void* user, const ReloadPass& pass, std::size_t step) {
    ReloadLog& log = *static_cast<ReloadLog*>(user);
    const char* cause = causeName(pass);
    bool any = false;
    bool failed = false;
    const auto entry = [&](const char* name, LoggedOutcome outcome, double milliseconds,
                           TextPosition position, const char* words) {
        pass.host->logEntry(isFailedOutcome(outcome) ? LogLevel::warning : LogLevel::info,
                            reloadLogEntry(cause, name, outcome, milliseconds, position, words));
        any = true;
        failed = failed || isFailedOutcome(outcome);
    };
    for (const FileHandOver& file : log.stepFiles) {
        entry(file.file->shown, loggedRefusal(file), 0, file.refusal.position,
              file.refusal.description);
    }
    log.stepFiles.clear();
    const StepRun& run = pass.runs[step];
    const char* name = reloadSteps[step].name;
    switch (run.outcome) {
    case StepOutcome::ranOk:
        entry(name, LoggedOutcome::ok, run.milliseconds, {}, "");
        break;
    case StepOutcome::loaderFailed:
        entry(name, LoggedOutcome::failed, run.milliseconds, {}, "");
        break;
    case StepOutcome::noGameTarget:
        entry(name, LoggedOutcome::noWeatherEntry, run.milliseconds, {}, "");
        break;
    default:
        break; // absent, or its refusals were told above
    }
    for (const std::string& note : log.stepNotes) {
        pass.host->logEntry(LogLevel::info, note);
    }
    log.stepNotes.clear();
    if (any) {
        ++log.steps;
        log.failed += failed ? 1 : 0;
    }
}

void passEnded(void* user, const ReloadPass& pass, FileMask) {
    const ReloadLog& log = *static_cast<ReloadLog*>(user);
    pass.host->logEntry(log.failed > 0 ? LogLevel::warning : LogLevel::info,
                        reloadLogClosing(causeName(pass), log.steps, log.failed,
                                         pass.host->milliseconds() - log.start));
}

} // namespace

ReloadHooks reloadLogHooks(ReloadLog& log) {
    ReloadHooks hooks;
    hooks.user = &log;
    hooks.passBegun = passBegun;
    hooks.fileTested = fileTested;
    hooks.stepDone = stepDone;
    hooks.passEnded = passEnded;
    return hooks;
}
