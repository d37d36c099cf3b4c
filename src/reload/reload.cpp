#include <string>

#include "reload/changes.h"
#include "reload/passfiles.h"
#include "reload/stepcalls.h"
#include "reload/steps.h"

namespace {

bool anyHookReadsBytes(std::span<const ReloadHooks> hooks) {
    for (const ReloadHooks& hook : hooks) {
        if (hook.readsBytes) {
            return true;
        }
    }
    return false;
}

// Points the game at the plugin path of each file handed over (in a pass over the game's own
// files the buffers keep the game's texts).
void markHandedFiles(const ReloadPass& pass, StepHandOver& step) {
    if (pass.mode != ReloadMode::pluginFiles) {
        return;
    }
    for (std::size_t i = 0; i < step.count; ++i) {
        FileHandOver& file = step.files[i];
        if (file.fate == FileFate::handedOver) {
            file.readPath = file.file->path;
        }
    }
}

StepOutcome callStep(PassContext& context, const ReloadPass& pass,
                     std::span<const ReloadHooks> hooks, StepHandOver& step) {
    for (const ReloadHooks& hook : hooks) {
        if (hook.beforeCall != nullptr) {
            hook.beforeCall(hook.user, pass, step);
        }
    }
    dropOversizedReadPaths(step);
    const StepCallResult result = reloadSteps[step.step].callGame(StepCall{pass, step});
    if (pass.mode == ReloadMode::pluginFiles && !flipsVersions(pass.cause)) {
        context.host.postMessage(result.message);
    }
    for (const ReloadHooks& hook : hooks) {
        if (hook.afterCall != nullptr) {
            hook.afterCall(hook.user, pass, step, result.outcome);
        }
    }
    return result.outcome;
}

// Keeps what the game now holds of each file the call handed over; after a pass over the game's
// own files, the game holds none of the plugin's bytes of those.
void rememberHandedBytes(PassContext& context, const ReloadPass& pass, const StepHandOver& step) {
    for (std::size_t i = 0; i < step.count; ++i) {
        const FileHandOver& file = step.files[i];
        if (file.fate != FileFate::handedOver) {
            continue;
        }
        HandedBytes& handed = context.handed[file.file->index];
        if (pass.mode == ReloadMode::gameFiles) {
            handed = HandedBytes{};
        } else if (file.bytes != nullptr) {
            handed = {true, true, file.bytes->size(),
                      contentHash(file.bytes->data(), file.bytes->size())};
        } else {
            handed = {true, false, 0, 0};
        }
    }
}

StepOutcome outcomeWithoutCall(const StepHandOver& step) {
    bool refused = false;
    bool unreadable = false;
    for (std::size_t i = 0; i < step.count; ++i) {
        refused = refused || step.files[i].fate == FileFate::refused;
        unreadable = unreadable || step.files[i].fate == FileFate::unreadable;
    }
    return refused      ? StepOutcome::refused
           : unreadable ? StepOutcome::unreadable
                        : StepOutcome::absent;
}

// One step to its end: its files tested, its loader called for what may be handed over, its
// message posted, then every hook told. Answers the files handed over with new bytes.
FileMask runStep(PassContext& context, ReloadPass& pass, std::span<const ReloadHooks> hooks,
                 bool readBytes, std::size_t index) {
    const double start = context.host.milliseconds();
    StepHandOver step;
    step.step = index;
    std::string bytes[mostFilesOfAStep];
    const bool callGame = testStepFiles(context, pass, hooks, readBytes, step, bytes);

    StepOutcome outcome;
    FileMask newBytes = 0;
    if (callGame) {
        markHandedFiles(pass, step);
        outcome = callStep(context, pass, hooks, step);
        rememberHandedBytes(context, pass, step);
        for (std::size_t i = 0; i < step.count; ++i) {
            if (step.files[i].fate == FileFate::handedOver && step.files[i].newBytes) {
                newBytes |= fileBit(step.files[i].file->index);
            }
        }
    } else {
        outcome = outcomeWithoutCall(step);
        for (std::size_t i = 0; i < step.count; ++i) {
            if (step.files[i].fate == FileFate::handedOver) {
                step.files[i].fate = FileFate::heldBack;
            }
        }
    }

    for (std::size_t i = 0; i < step.count; ++i) {
        if (step.files[i].fate == FileFate::refused) {
            context.handed[step.files[i].file->index].refusedSince = true;
        }
    }
    // A flip tells only of what it kept or read afresh: a file it leaves alone is not known
    // absent.
    const bool flip = flipsVersions(pass.cause);
    for (const ReloadHooks& hook : hooks) {
        if (hook.fileTested != nullptr) {
            for (std::size_t i = 0; i < step.count; ++i) {
                if (!flip || step.files[i].fate != FileFate::absent) {
                    hook.fileTested(hook.user, pass, step.files[i]);
                }
            }
        }
    }
    pass.runs[index] = StepRun{outcome, context.host.milliseconds() - start};
    for (const ReloadHooks& hook : hooks) {
        if (hook.stepDone != nullptr) {
            hook.stepDone(hook.user, pass, index);
        }
    }
    return newBytes;
}

} // namespace

void runReload(PassContext& context, ReloadPass& pass, std::span<const ReloadHooks> hooks) {
    pass.host = &context.host;
    pass.followed = &context.followed;
    // The game's own files are never the plugin's to read.
    const bool readBytes = pass.mode == ReloadMode::pluginFiles && anyHookReadsBytes(hooks);
    for (const ReloadHooks& hook : hooks) {
        if (hook.passBegun != nullptr) {
            hook.passBegun(hook.user, pass);
        }
    }
    FileMask newBytes = 0;
    for (std::size_t step = 0; step < reloadStepCount; ++step) {
        if ((pass.steps & stepBit(step)) != 0) {
            newBytes |= runStep(context, pass, hooks, readBytes, step);
        }
    }
    for (const ReloadHooks& hook : hooks) {
        if (hook.passEnded != nullptr) {
            hook.passEnded(hook.user, pass, newBytes);
        }
    }
}

ReloadPass runReload(PassContext& context, ReloadCause cause, StepMask steps, ReloadMode mode,
                     std::span<const ReloadHooks> hooks) {
    ReloadPass pass;
    pass.cause = cause;
    pass.steps = steps;
    pass.mode = mode;
    runReload(context, pass, hooks);
    return pass;
}
