// The checker's own version resource reader held against the Windows version functions on the
// real built files beside the tests: the plugin, the stand-ins with resources of their own and
// those without one. Where Windows finds a string, the reader finds the same; where it finds no
// resource, neither does the reader.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "check/peversion.h"

namespace {

std::string utf8(const wchar_t* text, UINT length) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), result.data(), size, nullptr,
                        nullptr);
    return result;
}

// The version block of `file` as the system reads it; empty when it has none.
std::vector<char> systemBlock(const wchar_t* file) {
    const DWORD size = GetFileVersionInfoSizeW(file, nullptr);
    std::vector<char> block(size);
    if (size == 0 || !GetFileVersionInfoW(file, 0, size, block.data())) {
        return {};
    }
    return block;
}

// One string of the block's first translation, as the system answers it.
std::optional<std::string> systemString(std::vector<char>& block, const std::string& name) {
    WORD* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translation), &length) ||
        length < 4) {
        return std::nullopt;
    }
    wchar_t query[128];
    swprintf(query, 128, L"\\StringFileInfo\\%04x%04x\\%hs", translation[0], translation[1],
             name.c_str());
    wchar_t* text = nullptr;
    if (!VerQueryValueW(block.data(), query, reinterpret_cast<void**>(&text), &length)) {
        return std::nullopt;
    }
    // The length counts the terminating zero, when there is text at all.
    while (length > 0 && text[length - 1] == L'\0') {
        --length;
    }
    return utf8(text, length);
}

std::string fileBytes(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(PeVersionOnWindows, AgreesWithTheVersionFunctionsOnTheBuiltFiles) {
    // The names a version resource commonly holds, and any other the reader finds.
    const std::vector<std::string> common = {
        "CompanyName",    "FileDescription",  "FileVersion", "InternalName",
        "LegalCopyright", "OriginalFilename", "ProductName", "ProductVersion",
    };
    const struct {
        const char* file;
        bool resource;
        bool plugin;
    } cases[] = {
        {"Glowmender.asi", true, true},  {"GTA5.exe", true, false},
        {"dinput8.dll", true, false},    {"ScriptHookV.dll", false, false},
        {"AUnloader.asi", false, false}, {"GlowmenderCheck.exe", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The tests run in the build's bin folder, beside these files.
        const std::string bytes = fileBytes(c.file);
        ASSERT_FALSE(bytes.empty()) << "not built";
        // Read by the system from a copy of a name of its own: under Wine, a file named as a
        // system library (dinput8.dll) is answered from Wine's own, even by its path.
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        const std::wstring copy = std::wstring(temp) + L"glowmender-version-" +
                                  std::to_wstring(GetCurrentProcessId()) + L".bin";
        ASSERT_TRUE(
            CopyFileW(std::wstring(c.file, c.file + strlen(c.file)).c_str(), copy.c_str(), FALSE));
        std::vector<char> block = systemBlock(copy.c_str());
        DeleteFileW(copy.c_str());
        const std::optional<VersionStrings> strings = versionStringsOf(bytes);
        ASSERT_EQ(!block.empty(), c.resource);
        ASSERT_EQ(strings.has_value(), c.resource);
        if (!c.resource) {
            continue;
        }
        std::vector<std::string> names = common;
        for (const auto& value : strings->values) {
            names.push_back(value.first);
        }
        for (const std::string& name : names) {
            const std::string* read = strings->find(name);
            const std::optional<std::string> system = systemString(block, name);
            ASSERT_EQ(read != nullptr, system.has_value()) << name;
            if (read != nullptr) {
                EXPECT_EQ(*read, *system) << name;
            }
        }
        EXPECT_EQ(namesThePlugin(*strings), c.plugin);
    }
}

} // namespace
