// How a pass finds each file of a step: tested, read when a hook asks for the bytes, kept by a
// hook, held back while being written, or refused by a check; and whether the step calls the game.
#include "reload/passfiles.h"

#include "reload/changes.h"

namespace {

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
    file.newBytes = file.bytes == nullptr || !last.hashed || last.refusedSince ||
                    last.size != file.bytes->size() ||
                    last.hash != contentHash(file.bytes->data(), file.bytes->size());
    for (const ReloadHooks& hook : hooks) {
        if (hook.checkFile != nullptr && !hook.checkFile(hook.user, pass, file)) {
            file.fate = FileFate::refused;
            return;
        }
    }
}

} // namespace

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
