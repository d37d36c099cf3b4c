#include "reload/filecheck.h"

#include <string>
#include <vector>

namespace {

bool checkFile(void*, const ReloadPass& pass, const FileHandOver& file, Refusal& refusal) {
    // A file over the limit was never read: refused by its size alone.
    const std::string empty;
    const std::string& bytes = file.bytes != nullptr ? *file.bytes : empty;
    const DataFileCheck check =
        file.overLimit ? DataFileCheck{DataFileVerdict::tooLarge, XmlCheck{true, {0, 0}, ""}}
                       : checkDataFile(file.file->xmlChecked, bytes.data(), bytes.size());
    switch (check.verdict) {
    case DataFileVerdict::ok:
        return true;
    case DataFileVerdict::tooLarge:
        refusal.reason = RefusalReason::tooLarge;
        pass.host->postMessage(std::string("~r~Error:~w~ ") + file.file->shown +
                               " is too large to check (over " + fileSizeLimitText() +
                               "); it was not reloaded");
        return false;
    case DataFileVerdict::notValidXml:
        break;
    }
    refusal = Refusal{RefusalReason::notValidXml, check.xml.position, check.xml.description};
    pass.host->postMessage(std::string("~r~Error:~w~ ") + file.file->shown +
                           " is not valid XML (line " + std::to_string(check.xml.position.line) +
                           ", column " + std::to_string(check.xml.position.column) + ": " +
                           check.xml.description + ")");
    return false;
}

void passEnded(void* user, const ReloadPass& pass, FileMask) {
    if (pass.mode == ReloadMode::pluginFiles) {
        postNameNotes(*static_cast<FileCheck*>(user), *pass.host);
    }
}

} // namespace

ReloadHooks fileCheckHooks(FileCheck& check) {
    ReloadHooks hooks;
    hooks.user = &check;
    hooks.readsBytes = true;
    hooks.checkFile = checkFile;
    hooks.passEnded = passEnded;
    return hooks;
}

void postNameNotes(FileCheck& check, const Host& host) {
    if (!check.names.listed) {
        listFolderNames(check.names, host.folder);
    }
    // The new names, and which of the lens flares are there: all the notes look at.
    std::vector<std::string> present = std::move(check.names.fresh);
    check.names.fresh.clear();
    const StepFileList& lensFlareFiles = reloadStepFiles[lensFlareStep];
    const char* lensFlares[3];
    for (std::size_t i = 0; i < 3; ++i) {
        lensFlares[i] = lensFlareFiles.files[i].path;
        if (namePresent(check.names, lensFlares[i])) {
            present.emplace_back(lensFlares[i]);
        }
    }
    for (const std::string& note : nameNotes(present, passFilePaths, lensFlares, check.told)) {
        host.postMessage(note);
    }
}

void takeNameNotices(FileCheck& check, const FolderNotices& notices, const FolderAccess& folder) {
    if (notices.everything || !check.names.listed) {
        // Listed anew: a name already noted stays noted, as the memory says.
        listFolderNames(check.names, folder);
        return;
    }
    for (const std::string& path : notices.paths) {
        noticeName(check.names, folder, path);
    }
}
