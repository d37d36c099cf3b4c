#include <cstring>
#include <string>

#include "game/addresses.h"
#include "game/datapaths.h"
#include "game/gamememory.h"
#include "reload/changes.h"
#include "reload/steps.h"
#include "reload/timecycle.h"

namespace {

// 1000.0, 0.0, 0.0, 0.0: what the visual-settings loader is handed each time.
constexpr float visualSettingsArguments[4] = {1000.0f, 0.0f, 0.0f, 0.0f};

constexpr char xmlExtension[] = "xml";

// The mode arguments 1 (clouds) and 4 (weather, timecycles) are the values the game's own code
// passes when it loads these files itself: the function of signature 1 tests its argument against
// 1, and the caller found by signature 2 tests its mode against 4 before it calls the water-tune
// loader. Another value would send the loaders down a path the plugin knows nothing of.

StepOutcome truthOutcome(std::uint8_t answer) {
    return answer != 0 ? StepOutcome::ranOk : StepOutcome::loaderFailed;
}

// The path the game reads for file `i` of the call: its read path, or the text its buffer or
// argument holds between passes.
const char* readPathOf(const StepCall& call, std::size_t i, const char* usual) {
    const char* path = i < call.files.count ? call.files.files[i].readPath : nullptr;
    return path != nullptr ? path : usual;
}

// A game buffer pointed at a file's read path for the length of one call. It is written only when
// the path differs from the buffer's usual text, and the usual text goes back once the call
// returned, so between passes every buffer holds what the redirection wrote.
struct BufferPointing {
    char* buffer;
    const char* usual;
    bool pointed;
};

BufferPointing pointBuffer(char* buffer, const char* readPath, const char* usual) {
    const bool pointed =
        buffer != nullptr && readPath != usual && std::strcmp(readPath, usual) != 0;
    if (pointed) {
        writePathText(buffer, readPath);
    }
    return {buffer, usual, pointed};
}

void restoreBuffer(const BufferPointing& pointing) {
    if (pointing.pointed) {
        writePathText(pointing.buffer, pointing.usual);
    }
}

StepOutcome callVisualSettings(const StepCall& call) {
    // The game reads the block as one 16-byte vector with an aligned load, which faults on an
    // address that is not a multiple of 16.
    alignas(16) float arguments[4];
    std::memcpy(arguments, visualSettingsArguments, sizeof arguments);
    const BufferPointing pointing =
        pointBuffer(gameAddresses.visualSettingsPath, readPathOf(call, 0, visualSettingsFile),
                    visualSettingsFile);
    const std::uint8_t answer =
        gameAddresses.visualSettingsLoad(gameAddresses.visualSettingsObject, arguments);
    restoreBuffer(pointing);
    return truthOutcome(answer);
}

StepOutcome callWaterTune(const StepCall& call) {
    const BufferPointing pointing =
        pointBuffer(gameAddresses.waterTunePath, readPathOf(call, 0, waterTuneFile), waterTuneFile);
    const std::uint8_t answer = gameAddresses.waterTuneLoad();
    restoreBuffer(pointing);
    return truthOutcome(answer);
}

StepOutcome callClouds(const StepCall& call) {
    const BufferPointing pointing =
        pointBuffer(gameAddresses.cloudsPath, readPathOf(call, 0, cloudsFile), cloudsFile);
    gameAddresses.cloudsLoad(1);
    restoreBuffer(pointing);
    return StepOutcome::ranOk;
}

StepOutcome callVfxLightning(const StepCall& call) {
    gameAddresses.vfxLightningLoad(*gameAddresses.vfxLightningObjectRef,
                                   readPathOf(call, 0, vfxLightningFile), xmlExtension,
                                   gameAddresses.vfxLightningContext, 0);
    return StepOutcome::ranOk;
}

StepOutcome callWeather(const StepCall& call) {
    // Without its data-file entry the game's weather path still names the game's own file, so a
    // reload would not read the plugin's copy: report that instead of a success.
    if (gameAddresses.weatherPath == nullptr) {
        return StepOutcome::noGameTarget;
    }
    const BufferPointing pointing =
        pointBuffer(gameAddresses.weatherPath, readPathOf(call, 0, weatherFile), weatherFile);
    gameAddresses.weatherLoad(gameAddresses.weatherObject, 4);
    restoreBuffer(pointing);
    return StepOutcome::ranOk;
}

StepOutcome callTimecycles(const StepCall& call) {
    // Reading the game's own files means leaving the records as they are.
    const char* readPaths[timecycleFileCount] = {};
    if (call.pass.mode == ReloadMode::pluginFiles) {
        for (std::size_t i = 0; i < call.files.count && i < timecycleFileCount; ++i) {
            readPaths[i] = call.files.files[i].readPath;
        }
    }
    reloadTimecycleRecords(readPaths);
    return StepOutcome::ranOk;
}

StepOutcome callCloudKeyframes(const StepCall& call) {
    return truthOutcome(gameAddresses.cloudKeyframesLoad(
        gameAddresses.cloudKeyframesObject, readPathOf(call, 0, cloudKeyframesFile), 0));
}

StepOutcome callLensFlares(const StepCall& call) {
    BufferPointing pointings[3];
    for (std::size_t i = 0; i < 3; ++i) {
        pointings[i] = pointBuffer(gameAddresses.lensFlarePaths[i],
                                   readPathOf(call, i, lensFlareFiles[i]), lensFlareFiles[i]);
    }
    gameAddresses.lensFlareLoad(gameAddresses.lensFlareObject);
    for (const BufferPointing& pointing : pointings) {
        restoreBuffer(pointing);
    }
    return StepOutcome::ranOk;
}

// The longest read path a step's buffer, record or argument takes, zero excluded: the rooms the
// game offers. The arguments take any length.
std::size_t longestReadPath(std::size_t step) {
    switch (step) {
    case visualSettingsStep:
        return visualSettingsPathRoom - 1;
    case waterTuneStep:
        return waterTunePathRoom - 1;
    case cloudsStep:
        return cloudsPathRoom - 1;
    case weatherStep:
        return weatherPathRoom - 1;
    case timecycleStep:
        return timecyclePathField;
    case lensFlareStep:
        return lensFlarePathRoom - 1;
    default:
        return SIZE_MAX;
    }
}

bool anyHookReadsBytes(std::span<const ReloadHooks> hooks) {
    for (const ReloadHooks& hook : hooks) {
        if (hook.readsBytes) {
            return true;
        }
    }
    return false;
}

Keeping keptByAHook(const ReloadPass& pass, std::span<const ReloadHooks> hooks,
                    const StepFile& file) {
    // A flip reads no file but those a hook lost; other passes read every changed one.
    if (pass.mode != ReloadMode::pluginFiles ||
        (!flipsVersions(pass.cause) && (pass.changed & fileBit(file.index)) != 0)) {
        return Keeping::nothing;
    }
    Keeping keeping = Keeping::nothing;
    for (const ReloadHooks& hook : hooks) {
        const Keeping answer =
            hook.keepsFile != nullptr ? hook.keepsFile(hook.user, pass, file) : Keeping::nothing;
        if (answer == Keeping::kept) {
            return answer;
        }
        keeping = answer == Keeping::lost ? answer : keeping;
    }
    return keeping;
}

// Whether the file is there, as far as a look (or the followed names) tells.
bool present(const PassContext& context, const char* path) {
    return !surelyAbsent(context.followed, path) &&
           context.host.folder.testFile(path) != FileState::absent;
}

// Opens the file, reading its bytes when asked: a file over the size limit is never read, only
// told present.
FileState openFile(const PassContext& context, bool readBytes, FileHandOver& file,
                   std::string& bytes) {
    const FolderAccess& folder = context.host.folder;
    const char* path = file.file->path;
    if (surelyAbsent(context.followed, path)) {
        return FileState::absent;
    }
    if (!readBytes) {
        return folder.testFile(path);
    }
    const FileFacts facts = folder.factsOf(path);
    if (facts.present && facts.size > fileSizeLimit) {
        file.overLimit = true;
        return folder.testFile(path);
    }
    const FileState state = folder.readFile(path, bytes, fileSizeLimit + 1);
    if (state == FileState::readable && bytes.size() > fileSizeLimit) {
        // It grew past the limit since its entry was read.
        file.overLimit = true;
        bytes.clear();
        return state;
    }
    if (state == FileState::readable) {
        file.bytes = &bytes;
    }
    return state;
}

// Tests (or reads) one file and asks the checks about it; a file the first check refuses is
// offered to no later one.
void testFile(const PassContext& context, const ReloadPass& pass,
              std::span<const ReloadHooks> hooks, bool readBytes, FileHandOver& file,
              std::string& bytes) {
    if (pass.mode == ReloadMode::gameFiles) {
        // The game reads its own file in place of what it may hold of the plugin's: one handed
        // over this session (held or deleted since as it may be), or one there now, which the
        // game may have read by itself through its redirected buffers.
        const bool given =
            context.handed[file.file->index].given || present(context, file.file->path);
        file.fate = given ? FileFate::handedOver : FileFate::absent;
        return;
    }
    const Keeping keeping = keptByAHook(pass, hooks, *file.file);
    if (flipsVersions(pass.cause) && keeping != Keeping::lost) {
        file.fate = keeping == Keeping::kept ? FileFate::kept : FileFate::absent;
        return;
    }
    if (keeping == Keeping::kept && present(context, file.file->path)) {
        file.fate = FileFate::kept;
        return;
    }
    if (pass.mode == ReloadMode::pluginFiles && (pass.writing & fileBit(file.file->index)) != 0) {
        file.fate = FileFate::heldBack;
        return;
    }
    const FileState state = openFile(context, readBytes, file, bytes);
    if (state == FileState::absent) {
        file.fate = FileFate::absent;
        return;
    }
    if (state == FileState::unreadable) {
        file.fate = FileFate::unreadable;
        // Say it where the player asked for a reload (the reload key, or the compare key
        // bringing the plugin's files back); a save pass tries again by itself.
        if (pass.cause != ReloadCause::save && pass.mode == ReloadMode::pluginFiles) {
            context.host.postMessage(std::string("~y~Note:~w~ ") + file.file->shown +
                                     " is in use by another program or cannot be read; it was "
                                     "not reloaded");
        }
        return;
    }
    if (pass.cause == ReloadCause::save) {
        for (const ReloadHooks& hook : hooks) {
            if (hook.holdsBack != nullptr && hook.holdsBack(hook.user, pass, file)) {
                file.fate = FileFate::heldBack;
                file.bytes = nullptr;
                return;
            }
        }
    }
    file.fate = FileFate::handedOver;
    const HandedBytes& last = context.handed[file.file->index];
    file.newBytes = file.bytes == nullptr || !last.hashed || last.size != file.bytes->size() ||
                    last.hash != contentHash(file.bytes->data(), file.bytes->size());
    for (const ReloadHooks& hook : hooks) {
        if (hook.checkFile != nullptr && !hook.checkFile(hook.user, pass, file)) {
            file.fate = FileFate::refused;
            return;
        }
    }
}

// Tests the step's files in order (the lens flares stop at the first that cannot be handed over)
// and answers whether the step calls the game: for its one file, when it is handed over; for the
// lens flares, when all three are; for the timecycles, when any is, and in a save pass only when
// one of them has new bytes, since the call reloads all fifteen.
bool testStepFiles(const PassContext& context, const ReloadPass& pass,
                   std::span<const ReloadHooks> hooks, bool readBytes, StepHandOver& step,
                   std::string* bytes) {
    const StepFileList& files = reloadStepFiles[step.step];
    std::size_t handed = 0;
    std::size_t kept = 0;
    bool anyNew = false;
    for (std::size_t i = 0; i < files.count; ++i) {
        FileHandOver& file = step.files[i];
        file.file = &files.files[i];
        testFile(context, pass, hooks, readBytes, file, bytes[i]);
        step.count = i + 1;
        if (file.fate == FileFate::handedOver) {
            ++handed;
            anyNew = anyNew || file.newBytes;
        } else if (file.fate == FileFate::kept) {
            ++kept;
        } else if (files.rule == StepFileRule::allInOrder) {
            break;
        }
    }
    // A flip hands the game what is kept, and what a hook lost, read afresh.
    const bool flip = flipsVersions(pass.cause);
    switch (files.rule) {
    case StepFileRule::one:
        return flip ? kept + handed == 1 : handed == 1;
    case StepFileRule::allInOrder:
        return handed + kept == files.count && (flip || handed > 0);
    case StepFileRule::each:
        return flip ? kept + handed > 0 : handed > 0 && (pass.cause != ReloadCause::save || anyNew);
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

// A read path that would not fit the room its buffer or record offers is dropped: the game then
// reads the usual text, and nothing past the room is ever written.
void dropOversizedReadPaths(StepHandOver& step) {
    const std::size_t longest = longestReadPath(step.step);
    for (std::size_t i = 0; i < step.count; ++i) {
        const char*& path = step.files[i].readPath;
        if (path != nullptr && std::strlen(path) > longest) {
            path = nullptr;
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
    const ReloadStep& table = reloadSteps[step.step];
    const StepOutcome outcome = table.call(StepCall{pass, step});
    if (pass.mode == ReloadMode::pluginFiles && !flipsVersions(pass.cause)) {
        context.host.postMessage(outcome == StepOutcome::ranOk ? table.successMessage
                                                               : table.failureMessage);
    }
    for (const ReloadHooks& hook : hooks) {
        if (hook.afterCall != nullptr) {
            hook.afterCall(hook.user, pass, step, outcome);
        }
    }
    return outcome;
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

const ReloadStep reloadSteps[reloadStepCount] = {
    {"visualsettings.dat", callVisualSettings, "~g~Successfully~w~ reloaded visualsettings.dat",
     "~r~Error:~w~ An unknown error occurred while reloading visualsettings.dat"},
    {"watertune.xml", callWaterTune, "~g~Successfully~w~ reloaded watertune.xml",
     "~r~Error:~w~ An unknown error occurred while reloading watertune.xml"},
    {"clouds.xml", callClouds, "~g~Successfully~w~ reloaded clouds.xml", nullptr},
    {"vfxlightningsettings.xml", callVfxLightning,
     "~g~Successfully~w~ reloaded vfxlightningsettings.xml", nullptr},
    {"weather.xml", callWeather, "~g~Successfully~w~ reloaded weather.xml",
     "~r~Error:~w~ An unknown error occurred while reloading weather.xml"},
    {"timecycles", callTimecycles, "~g~Successfully~w~ reloaded timecycles", nullptr},
    {"CloudKeyframes.xml", callCloudKeyframes, "~g~Successfully~w~ reloaded CloudKeyframes.xml",
     "~r~Error:~w~ An unknown error occurred while reloading CloudKeyframes.xml"},
    {"lensflare data", callLensFlares, "~g~Successfully~w~ reloaded lensflare data", nullptr},
};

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
