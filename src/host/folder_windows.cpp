// Files through the wide functions, so that any name works: a path is UTF-8 (the plugin's own
// relative paths are plain ASCII, which UTF-8 spells the same), and a relative path resolves
// against the current directory as Windows holds it, which the 8-bit functions may not spell.
#include <windows.h>

#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/handle_windows.h"
#include "host/host.h"

namespace {

// Read, write and delete are all shared: an editor that saves by renaming a temporary over the
// file, or deletes it, is never refused while the plugin reads.
constexpr DWORD shareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::wstring wide(const char* text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, result.data(), length);
    result.resize(static_cast<std::size_t>(length - 1));
    return result;
}

std::string utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return {};
    }
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    result.resize(static_cast<std::size_t>(size - 1));
    return result;
}

// Why an open failed, told from the name without opening it: nothing there (or a folder) is
// absent; anything else is a file someone holds or we may not read.
FileState whyNotOpened(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return FileState::absent;
    }
    return FileState::unreadable;
}

HANDLE openForReading(const std::wstring& path) {
    return CreateFileW(path.c_str(), GENERIC_READ, shareEverything, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

FileState testFile(void*, const char* path) {
    const std::wstring name = wide(path);
    HANDLE file = openForReading(name);
    if (file == INVALID_HANDLE_VALUE) {
        return whyNotOpened(name);
    }
    CloseHandle(file);
    return FileState::readable;
}

FileState readFile(void*, const char* path, std::string& bytes, std::size_t limit) {
    bytes.clear();
    const std::wstring name = wide(path);
    HANDLE file = openForReading(name);
    if (file == INVALID_HANDLE_VALUE) {
        return whyNotOpened(name);
    }
    const bool read = readInBlocks(bytes, limit, [file](char* to, std::size_t want) -> long long {
        DWORD got = 0;
        return ReadFile(file, to, static_cast<DWORD>(want), &got, nullptr) != 0
                   ? static_cast<long long>(got)
                   : -1;
    });
    CloseHandle(file);
    return read ? FileState::readable : FileState::unreadable;
}

// The file's index on its volume, asked of the file system alone (FileInternalInformation of
// NtQueryInformationFile): GetFileInformationByHandle asks for the volume's serial number as
// well, which under Wine takes most of a look at a file's facts. Without the volume a file on
// another one may have the same index, but not the same change time as well. Reached by name, as
// ntdll is not imported, on each call: a function-local static's guard would leave a handle
// behind at every unload.
std::uint64_t fileIndex(HANDLE file) {
    using Query = LONG(WINAPI*)(HANDLE, void* status, void* information, ULONG size, int type);
    const Query query = reinterpret_cast<Query>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
    constexpr int internalInformation = 6;
    struct {
        void* pointer;
        ULONG_PTR information;
    } status{};
    LARGE_INTEGER index{};
    if (query == nullptr || query(file, &status, &index, sizeof index, internalInformation) < 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(index.QuadPart);
}

std::uint64_t fileTime(const LARGE_INTEGER& time) {
    return static_cast<std::uint64_t>(time.QuadPart);
}

// Asked of the file opened, not of its name: GetFileAttributesEx and FindFirstFile describe a
// symbolic link itself (size 0, its own times), so a write to what it leads to would never show.
// No access is asked for, so the open succeeds also while another program holds the file
// unshared.
FileFacts factsOf(void*, const char* path) {
    const std::wstring name = wide(path);
    FileFacts facts;
    const OwnedHandle file(CreateFileW(name.c_str(), 0, shareEverything, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    if (file &&
        GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic) != 0 &&
        GetFileInformationByHandleEx(file.get(), FileStandardInfo, &standard, sizeof standard) !=
            0) {
        if (standard.Directory == 0) {
            facts.present = true;
            facts.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
            facts.lastWrite = fileTime(basic.LastWriteTime);
            facts.changeTime = fileTime(basic.ChangeTime);
            facts.fileIndex = fileIndex(file.get());
        }
        return facts;
    }
    // Not to be opened, as a link that leads nowhere is not: the entry alone, which file it is
    // unknown.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data) == 0 ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return facts;
    }
    facts.present = true;
    facts.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    facts.lastWrite = (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                      data.ftLastWriteTime.dwLowDateTime;
    return facts;
}

bool listFolder(void*, const char* folder, std::vector<FolderEntry>& entries) {
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((wide(folder) + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    do {
        const std::string name = utf8(entry.cFileName);
        if (name != "." && name != "..") {
            entries.push_back({name, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
        }
    } while (FindNextFileW(search, &entry) != 0);
    FindClose(search);
    return true;
}

// Makes the folders a path lies in that are not there yet, each hidden; answers those it made,
// the outermost first.
std::vector<std::wstring> makeHiddenFolders(const std::wstring& path) {
    std::vector<std::wstring> made;
    for (std::size_t slash = path.find_first_of(L"/\\"); slash != std::wstring::npos;
         slash = path.find_first_of(L"/\\", slash + 1)) {
        const std::wstring folder = path.substr(0, slash);
        if (!folder.empty() && CreateDirectoryW(folder.c_str(), nullptr) != 0) {
            SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_HIDDEN);
            made.push_back(folder);
        }
    }
    return made;
}

bool writeAll(HANDLE file, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const std::size_t left = bytes.size() - written;
        DWORD wrote = 0;
        if (WriteFile(file, bytes.data() + written,
                      static_cast<DWORD>(left < 0x40000000 ? left : 0x40000000), &wrote,
                      nullptr) == 0 ||
            wrote == 0) {
            return false;
        }
        written += wrote;
    }
    return true;
}

bool writeOwnFile(void*, const char* path, const std::string& bytes) {
    const std::wstring name = wide(path);
    // Windows refuses to replace a hidden file unless the new one is asked to be hidden as well.
    const auto create = [&] {
        return CreateFileW(name.c_str(), GENERIC_WRITE, shareEverything, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
    };
    HANDLE file = create();
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PATH_NOT_FOUND) {
        makeHiddenFolders(name);
        file = create();
    }
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool wrote = writeAll(file, bytes);
    return CloseHandle(file) != 0 && wrote;
}

bool removeFile(void*, const char* path) {
    return DeleteFileW(wide(path).c_str()) != 0;
}

bool replaceFile(void*, const char* from, const char* to) {
    return MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

void letGo(void* handle) {
    delete static_cast<OwnedHandle*>(handle);
}

// Writing is asked for, and only reading shared: another program's open for writing, as another
// game's hold of the same file is, fails with a sharing violation while this handle lives.
HANDLE openToHold(const std::wstring& name, DWORD disposition) {
    return CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HeldFile holdFile(void*, const char* path, const std::string* madeWith) {
    const std::wstring name = wide(path);
    OwnedHandle file(openToHold(name, OPEN_EXISTING));
    const DWORD error = GetLastError();
    if (!file && madeWith != nullptr &&
        (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) {
        const std::vector<std::wstring> folders = makeHiddenFolders(name);
        // Made anew only: a file another program made meanwhile is not taken as this one's.
        file.reset(openToHold(name, CREATE_NEW));
        if (file && !writeAll(file.get(), *madeWith)) {
            file.reset();
            DeleteFileW(name.c_str());
        }
        if (!file) {
            for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
                RemoveDirectoryW(folder->c_str());
            }
        }
    }
    if (!file) {
        return {};
    }
    return HeldFile(new OwnedHandle(std::move(file)), letGo);
}

} // namespace

FolderAccess systemFolderAccess() {
    FolderAccess access;
    access.test = testFile;
    access.read = readFile;
    access.facts = factsOf;
    access.list = listFolder;
    access.writeOwn = writeOwnFile;
    access.remove = removeFile;
    access.replace = replaceFile;
    access.hold = holdFile;
    return access;
}
