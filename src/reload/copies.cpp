#include "reload/copies.h"

#include <cstring>

#include "reload/changes.h"

namespace {

constexpr char pluginFolder[] = "Glowmender";
static_assert(sizeof pluginFolder == 11, "copy folders are named as long as the plugin's");

bool lastGood(const FileCopies& file) {
    return file.held[file.latest];
}

bool sameBytes(const HandedBytes& copy, const std::string& bytes) {
    return copy.hashed && copy.size == bytes.size() &&
           copy.hash == contentHash(bytes.data(), bytes.size());
}

// Points the game at this file's last good copy, writing the bytes read now as the new one first
// unless they are that copy's already. The copy before stays in the other slot.
void pointAtCopy(Copies& copies, const Host& host, ReloadCause cause, FileHandOver& handOver) {
    const std::size_t index = handOver.file->index;
    FileCopies& file = copies.files[index];
    if (handOver.fate == FileFate::handedOver) {
        if (handOver.bytes == nullptr) {
            return; // over the size limit, never read: the game reads the file as it is
        }
        if (!lastGood(file) || !sameBytes(file.bytes[file.latest], *handOver.bytes)) {
            const std::uint8_t slot = lastGood(file) ? 1 - file.latest : file.latest;
            if (!host.folder.writeOwnFile(copies.paths[index][slot].c_str(), *handOver.bytes)) {
                if (!copies.writeFailureTold) {
                    copies.writeFailureTold = true;
                    host.postMessage("~y~Note:~w~ Glowmender cannot write its copies beside "
                                     "the Glowmender folder; the game reads your files directly");
                }
                return;
            }
            file.held[slot] = true;
            file.bytes[slot] = {true, true, handOver.bytes->size(),
                                contentHash(handOver.bytes->data(), handOver.bytes->size())};
            file.latest = slot;
        }
    } else if (handOver.fate == FileFate::absent || !lastGood(file)) {
        return;
    }
    // The previous key hands over the version before the last where there is one.
    const std::uint8_t slot = cause == ReloadCause::previous && file.held[1 - file.latest]
                                  ? 1 - file.latest
                                  : file.latest;
    handOver.readPath = copies.paths[index][slot].c_str();
}

void beforeCall(void* user, const ReloadPass& pass, StepHandOver& step) {
    if (pass.mode != ReloadMode::pluginFiles) {
        return;
    }
    Copies& copies = *static_cast<Copies*>(user);
    for (std::size_t i = 0; i < step.count; ++i) {
        pointAtCopy(copies, *pass.host, pass.cause, step.files[i]);
    }
}

bool keepsFile(void* user, const ReloadPass&, const StepFile& file) {
    return lastGood(static_cast<Copies*>(user)->files[file.index]);
}

void removeCopies(Copies& copies, const FolderAccess& folder, std::size_t index) {
    for (const std::string& path : copies.paths[index]) {
        folder.removeFile(path.c_str());
    }
    copies.files[index] = FileCopies{};
}

void fileTested(void* user, const ReloadPass& pass, const FileHandOver& file) {
    Copies& copies = *static_cast<Copies*>(user);
    if (pass.mode == ReloadMode::pluginFiles && file.fate == FileFate::absent &&
        lastGood(copies.files[file.file->index])) {
        removeCopies(copies, pass.host->folder, file.file->index);
    }
}

} // namespace

void startCopies(Copies& copies, const FolderAccess& folder) {
    for (std::size_t i = 0; i < passFileCount; ++i) {
        const std::string path = passFiles[i].path;
        for (std::size_t slot = 0; slot < 2; ++slot) {
            copies.paths[i][slot] = copyFolders[slot] + path.substr(sizeof pluginFolder - 1);
        }
        removeCopies(copies, folder, i);
    }
}

StepMask stepsWithCopies(const Copies& copies, bool previousOnly) {
    StepMask steps = 0;
    for (std::size_t i = 0; i < passFileCount; ++i) {
        const FileCopies& file = copies.files[i];
        if (previousOnly ? lastGood(file) && file.held[1 - file.latest] : lastGood(file)) {
            steps |= stepBit(stepOfFile(i));
        }
    }
    return steps;
}

void dropCopies(Copies& copies, const FolderAccess& folder, FileMask files) {
    for (std::size_t i = 0; i < passFileCount; ++i) {
        if ((files & fileBit(i)) != 0 && lastGood(copies.files[i])) {
            removeCopies(copies, folder, i);
        }
    }
}

ReloadHooks copiesHooks(Copies& copies) {
    ReloadHooks hooks;
    hooks.user = &copies;
    hooks.readsBytes = true;
    hooks.keepsFile = keepsFile;
    hooks.beforeCall = beforeCall;
    hooks.fileTested = fileTested;
    return hooks;
}
