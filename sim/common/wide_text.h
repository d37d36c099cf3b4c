// The stand-ins work with Windows' wide texts, so that folders the ANSI code page cannot spell
// and paths longer than MAX_PATH work; scenarios and transcripts are UTF-8.
#pragma once

#include <windows.h>

#include <string>

inline std::wstring wideText(const std::string& text) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
    return out;
}

inline std::string utf8Text(const std::wstring& text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length,
                        nullptr, nullptr);
    return out;
}

// The full path of a module (the main module for null), however long; empty when unknown.
inline std::wstring modulePathWide(HMODULE module) {
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length < path.size() ? length : 0);
    return path;
}

// The folder of the running executable, with a final backslash.
inline std::wstring folderOfExecutable() {
    std::wstring folder = modulePathWide(nullptr);
    folder.resize(folder.find_last_of(L'\\') + 1);
    return folder;
}
