#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>

#include "check/platform.h"
#include "settings/inifile.h"

// Text is UTF-8 throughout and goes through the wide functions, so a game folder with a name the
// ANSI code page cannot spell is checked like any other; the plugin itself reaches its files by
// relative paths, which never spell that name.
namespace {

std::wstring wide(const std::string& text) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        length);
    return result;
}

std::string utf8(const wchar_t* text, int length = -1) {
    if (length < 0) {
        length = static_cast<int>(wcslen(text));
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), size, nullptr, nullptr);
    return result;
}

constexpr wchar_t section[] = L"GLOBAL";

std::string iniString(const void* user, const char* key) {
    wchar_t text[256] = {};
    GetPrivateProfileStringW(section, wide(key).c_str(), L"", text, 256,
                             static_cast<const std::wstring*>(user)->c_str());
    return utf8(text);
}

std::uint32_t iniInteger(const void* user, const char* key, std::uint32_t fallback) {
    return GetPrivateProfileIntW(section, wide(key).c_str(), static_cast<INT>(fallback),
                                 static_cast<const std::wstring*>(user)->c_str());
}

Settings settingsAt(const std::string& iniPath) {
    // The Windows INI functions, which the plugin reads its settings with; their wide forms
    // answer as the plugin's 8-bit ones do for every name and number a setting may hold.
    const std::wstring path = wide(iniPath);
    const IniFunctions ini{iniString, iniInteger, &path};
    return settingsOfFile(systemFolderAccess(), iniPath.c_str(), &ini);
}

} // namespace

const CheckerPlatform& checkerPlatform() {
    static const CheckerPlatform platform{systemFolderAccess(), settingsAt, '\\'};
    return platform;
}

std::vector<std::string> programArguments(int, char**) {
    // The 8-bit arguments would have lost every character the code page cannot spell.
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 1; arguments != nullptr && i < count; ++i) {
        result.push_back(utf8(arguments[i]));
    }
    LocalFree(arguments);
    return result;
}

namespace {

std::string systemWords(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string words = length > 0 ? utf8(text, static_cast<int>(length)) : std::string();
    LocalFree(text);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.' ||
                              words.back() == ' ')) {
        words.pop_back();
    }
    return words.empty() ? "error " + std::to_string(error) : words;
}

} // namespace

bool writeWholeFile(const std::string& path, const std::string& bytes, std::string& why) {
    const std::wstring part = wide(path + ".part");
    HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        why = systemWords(GetLastError());
        return false;
    }
    std::size_t done = 0;
    bool written = true;
    while (written && done < bytes.size()) {
        const DWORD piece =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD wrote = 0;
        written = WriteFile(file, bytes.data() + done, piece, &wrote, nullptr) != 0 && wrote > 0;
        done += wrote;
    }
    const DWORD error = written ? 0 : GetLastError();
    CloseHandle(file);
    if (!written || MoveFileExW(part.c_str(), wide(path).c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
        why = systemWords(written ? GetLastError() : error);
        DeleteFileW(part.c_str());
        return false;
    }
    return true;
}

void writeText(const std::string& text, bool error) {
    std::FILE* stream = error ? stderr : stdout;
    HANDLE handle = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode;
    if (GetConsoleMode(handle, &mode) == 0) {
        // A pipe or a file gets the UTF-8 bytes.
        std::fputs(text.c_str(), stream);
        std::fflush(stream);
        return;
    }
    const std::wstring shown = wide(text);
    DWORD written;
    WriteConsoleW(handle, shown.data(), static_cast<DWORD>(shown.size()), &written, nullptr);
}

bool isFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string programFolder() {
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), 32768);
    if (length == 0 || length >= 32768) {
        return {};
    }
    std::string folder = utf8(path.data(), static_cast<int>(length));
    const std::size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

std::string workingFolder() {
    std::wstring path(32768, L'\0');
    const DWORD length = GetCurrentDirectoryW(32768, path.data());
    return length == 0 || length >= 32768 ? std::string(".")
                                          : utf8(path.data(), static_cast<int>(length));
}

bool consoleOfItsOwn() {
    DWORD processes[2];
    DWORD mode;
    return GetConsoleProcessList(processes, 2) == 1 &&
           GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}
