#include "reload/copies.h"

#include <cstring>

#include "reload/changes.h"

namespace {

constexpr char pluginFolder[] = "Glowmender";
// What a copy is written to before it is renamed over its slot.
constexpr char temporaryEnding[] = ".new";

bool lastGood(const FileCopies& file) {
    return file.slots[file.latest].held;
}

std::uint8_t other(std::uint8_t slot) {
    return static_cast<std::uint8_t>(1 - slot);
}

HandedBytes bytesOf(const std::string& bytes) {
    return {true, true, bytes.size(), contentHash(bytes.data(), bytes.size())};
}

bool sameBytes(const HandedBytes& copy, const std::string& bytes) {
    return copy.hashed && copy.size == bytes.size() &&
           copy.hash == contentHash(bytes.data(), bytes.size());
}

// Whether the copy in the slot still holds what was recorded: its entry as it was, else its bytes,
// read and hashed (a copy touched but not changed is whole, and its entry is taken anew).
bool copyWhole(const FolderAccess& folder, const std::string& path, CopySlot& slot) {
    const FileFacts entry = folder.factsOf(path.c_str());
    if (entry.present && entry == slot.entry) {
        return true;
    }
    if (!entry.present || entry.size != slot.bytes.size) {
        return false;
    }
    std::string bytes;
    if (folder.readFile(path.c_str(), bytes, fileSizeLimit + 1) != FileState::readable ||
        !sameBytes(slot.bytes, bytes)) {
        return false;
    }
    slot.entry = entry;
    return true;
}

// Makes the slot's folder again, with its marker first, when it was deleted while the game ran,
// so that the plugin never writes into a folder it has not marked.
bool markedFolder(Copies& copies, const FolderAccess& folder, std::size_t slot) {
    const std::string marker = copiesMarkerPath(copyFolderNames[copies.pair.first + slot]);
    if (folder.factsOf(marker.c_str()).present) {
        return true;
    }
    const std::string text = copiesMarkerText;
    HeldFile held = folder.holdFile(marker.c_str(), &text);
    if (!held) {
        return false;
    }
    copies.pair.markers[slot] = std::move(held);
    return true;
}

// Writes `bytes` whole into the slot: to a temporary file beside it, renamed over it only once
// written, then read back. The slot's entry is taken right after the rename. False leaves the
// slot as it was, unless the rename was made and the read back found other bytes: the slot is
// then emptied.
bool writeCopy(Copies& copies, const FolderAccess& folder, std::size_t index, std::uint8_t slot,
               const std::string& bytes) {
    if (!copies.available || !markedFolder(copies, folder, slot)) {
        return false;
    }
    const std::string& path = copies.paths[index][slot];
    const std::string temporary = path + temporaryEnding;
    if (!folder.writeOwnFile(temporary.c_str(), bytes) ||
        !folder.replaceFile(temporary.c_str(), path.c_str())) {
        folder.removeFile(temporary.c_str());
        return false;
    }
    CopySlot& written = copies.files[index].slots[slot];
    written = {true, bytesOf(bytes), folder.factsOf(path.c_str())};
    std::string back;
    if (!written.entry.present ||
        folder.readFile(path.c_str(), back, bytes.size() + 1) != FileState::readable ||
        back != bytes) {
        written = CopySlot{};
        folder.removeFile(path.c_str());
        return false;
    }
    return true;
}

// Removes both copies of the file: the game is never pointed at them again.
void dropFile(Copies& copies, const FolderAccess& folder, std::size_t index) {
    for (const std::string& path : copies.paths[index]) {
        if (!path.empty()) { // named only when a pair of folders was taken
            folder.removeFile(path.c_str());
        }
    }
    copies.files[index] = FileCopies{};
}

// The copy in the slot, whole, or written again from the modder's file while that still holds
// its bytes (`current`: what the pass read of it, else read now). Otherwise the version is
// dropped: the last good one with the one before it, which is then no longer the version before
// anything the game holds.
bool keepSlot(Copies& copies, const FolderAccess& folder, std::size_t index, std::uint8_t slot,
              const std::string* current) {
    FileCopies& file = copies.files[index];
    CopySlot& copy = file.slots[slot];
    if (!copy.held) {
        return false;
    }
    if (copyWhole(folder, copies.paths[index][slot], copy)) {
        return true;
    }
    std::string read;
    if (current == nullptr &&
        folder.readFile(passFiles[index].path, read, fileSizeLimit + 1) == FileState::readable) {
        current = &read;
    }
    if (current != nullptr && sameBytes(copy.bytes, *current) &&
        writeCopy(copies, folder, index, slot, *current)) {
        return true;
    }
    if (slot == file.latest) {
        const bool inPlace = file.inPlace;
        dropFile(copies, folder, index);
        file.inPlace = inPlace;
    } else {
        folder.removeFile(copies.paths[index][slot].c_str());
        copy = CopySlot{};
    }
    return false;
}

// The slot a pass hands over of a file it keeps: the previous key's the version before the last,
// where there is one.
std::uint8_t slotToHand(const FileCopies& file, ReloadCause cause) {
    const bool previous =
        cause == ReloadCause::previous && !file.inPlace && file.slots[other(file.latest)].held;
    return previous ? other(file.latest) : file.latest;
}

void tellInPlace(Copies& copies, const Host& host) {
    if (copies.inPlaceTold) {
        return;
    }
    copies.inPlaceTold = true;
    host.postMessage(copies.available || copies.pair.freeButUnwritable
                         ? "~y~Note:~w~ Glowmender cannot write its copies beside the Glowmender "
                           "folder; the game reads your files directly"
                         : "~y~Note:~w~ Glowmend.1 to Glowmend.8 are another program's or another "
                           "game's; the game reads your files directly");
}

void pointAt(FileHandOver& handOver, const Copies& copies, std::uint8_t slot) {
    handOver.readPath = copies.paths[handOver.file->index][slot].c_str();
}

// Points the game at this file's copy: for bytes read now, their copy, written first unless it is
// the last good one already, whole; for a file kept, the copy keepsFile found whole; for one
// refused, unreadable or held back in a timecycle call, its last good copy, whole, or none.
void pointAtCopy(Copies& copies, const ReloadPass& pass, FileHandOver& handOver) {
    const FolderAccess& folder = pass.host->folder;
    const std::size_t index = handOver.file->index;
    FileCopies& file = copies.files[index];
    switch (handOver.fate) {
    case FileFate::absent:
        return;
    case FileFate::kept:
        pointAt(handOver, copies, slotToHand(file, pass.cause));
        return;
    case FileFate::handedOver: {
        if (handOver.bytes == nullptr) {
            return; // over the size limit, never read: the game reads the file as it is
        }
        const std::string& bytes = *handOver.bytes;
        if (lastGood(file) && sameBytes(file.slots[file.latest].bytes, bytes) &&
            keepSlot(copies, folder, index, file.latest, &bytes)) {
            file.inPlace = false;
            pointAt(handOver, copies, file.latest);
            return;
        }
        // The copy before the last good one gives way; without a last good one, the slot is
        // free.
        const std::uint8_t slot = lastGood(file) ? other(file.latest) : file.latest;
        if (!writeCopy(copies, folder, index, slot, bytes)) {
            // The slot is as it was; the game reads the bytes checked now in place.
            file.inPlace = true;
            tellInPlace(copies, *pass.host);
            return;
        }
        file.latest = slot;
        file.inPlace = false;
        pointAt(handOver, copies, slot);
        return;
    }
    case FileFate::refused:
    case FileFate::unreadable:
    case FileFate::heldBack:
        if (file.inPlace) {
            // The version the game held is in no copy: the copies are of older ones, which the
            // game is not handed in its place.
            dropFile(copies, folder, index);
            handOver.lastGoodLost = true;
        } else if (lastGood(file)) {
            if (keepSlot(copies, folder, index, file.latest, handOver.bytes)) {
                pointAt(handOver, copies, file.latest);
            } else {
                handOver.lastGoodLost = true;
            }
        }
        return;
    }
}

void beforeCall(void* user, const ReloadPass& pass, StepHandOver& step) {
    if (pass.mode != ReloadMode::pluginFiles) {
        return;
    }
    Copies& copies = *static_cast<Copies*>(user);
    for (std::size_t i = 0; i < step.count; ++i) {
        pointAtCopy(copies, pass, step.files[i]);
    }
}

Keeping keepsFile(void* user, const ReloadPass& pass, const StepFile& stepFile) {
    Copies& copies = *static_cast<Copies*>(user);
    FileCopies& file = copies.files[stepFile.index];
    const FolderAccess& folder = pass.host->folder;
    // The version the game holds of a file handed over in place is in no copy: the file is read
    // afresh, except by the previous key, which shows the last good copy, the version before.
    if (file.inPlace && pass.cause != ReloadCause::previous) {
        return Keeping::lost;
    }
    if (!lastGood(file)) {
        return Keeping::nothing;
    }
    // A version before the last that is gone leaves the file to be shown as it is last.
    const std::uint8_t slot = slotToHand(file, pass.cause);
    if (slot != file.latest) {
        keepSlot(copies, folder, stepFile.index, slot, nullptr);
    }
    return keepSlot(copies, folder, stepFile.index, file.latest, nullptr) ? Keeping::kept
                                                                          : Keeping::lost;
}

void fileTested(void* user, const ReloadPass& pass, const FileHandOver& file) {
    Copies& copies = *static_cast<Copies*>(user);
    if (pass.mode == ReloadMode::pluginFiles && file.fate == FileFate::absent &&
        lastGood(copies.files[file.file->index])) {
        dropFile(copies, pass.host->folder, file.file->index);
    }
}

} // namespace

void startCopies(Copies& copies, const FolderAccess& folder) {
    copies.folder = &folder;
    copies.pair = takeCopyFolders(folder);
    copies.available = copies.pair.first < copyFolderCount;
    if (!copies.available) {
        return;
    }
    for (std::size_t i = 0; i < passFileCount; ++i) {
        const std::string path = passFiles[i].path;
        for (std::size_t slot = 0; slot < 2; ++slot) {
            copies.paths[i][slot] =
                copyFolderNames[copies.pair.first + slot] + path.substr(sizeof pluginFolder - 1);
            folder.removeFile(copies.paths[i][slot].c_str());
            folder.removeFile((copies.paths[i][slot] + temporaryEnding).c_str());
        }
        copies.files[i] = FileCopies{};
    }
}

StepMask stepsWithCopies(Copies& copies, bool previousOnly) {
    StepMask steps = 0;
    for (std::size_t i = 0; i < passFileCount; ++i) {
        FileCopies& file = copies.files[i];
        bool counts = lastGood(file);
        if (counts && previousOnly) {
            const std::uint8_t slot = file.inPlace ? file.latest : other(file.latest);
            counts = keepSlot(copies, *copies.folder, i, slot, nullptr);
        }
        if (counts) {
            steps |= stepBit(stepOfFile(i));
        }
    }
    return steps;
}

void dropCopies(Copies& copies, const FolderAccess& folder, FileMask files) {
    for (std::size_t i = 0; i < passFileCount; ++i) {
        if ((files & fileBit(i)) != 0 && lastGood(copies.files[i])) {
            dropFile(copies, folder, i);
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
