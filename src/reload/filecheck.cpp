#include "reload/filecheck.h"

#include <string>
#include <vector>

namespace {

bool checkFile(void*, const ReloadPass& pass, const FileHandOver& file, Refusal& refusal) {
    const std::string& bytes = *file.bytes;
    const DataFileCheck check = checkDataFile(file.file->xmlChecked, bytes.data(), bytes.size());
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

// The plugin-relative paths of the files (not folders) in one folder of the plugin's.
void listFiles(const FolderAccess& folder, const char* path, std::vector<std::string>& paths) {
    std::vector<FolderEntry> entries;
    folder.listFolder(path, entries);
    for (const FolderEntry& entry : entries) {
        if (!entry.directory) {
            paths.push_back(std::string(path) + "/" + entry.name);
        }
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
    std::vector<std::string> present;
    listFiles(host.folder, "Glowmender", present);
    listFiles(host.folder, "Glowmender/timecycle", present);
    const char* const lensFlares[] = {reloadStepFiles[lensFlareStep].files[0].path,
                                      reloadStepFiles[lensFlareStep].files[1].path,
                                      reloadStepFiles[lensFlareStep].files[2].path};
    for (const std::string& note : nameNotes(present, passFilePaths, lensFlares, check.names)) {
        host.postMessage(note);
    }
}
