// The plugin's version resource, read back with the Windows version functions: the numbers and
// names a player's file properties show, fed by the project's one VERSION file.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string stringValue(std::vector<char>& block, const char* name) {
    char* text = nullptr;
    UINT length = 0;
    const std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&text), &length)) {
        return "<missing>";
    }
    return std::string(text, length > 0 ? length - 1 : 0);
}

TEST(PluginVersionResource, CarriesTheProjectVersion) {
    // The tests run in the build's bin folder, beside the plugin.
    const char* path = "Glowmender.asi";
    const DWORD size = GetFileVersionInfoSizeA(path, nullptr);
    ASSERT_NE(size, 0u) << "no version resource";
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));

    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%u.%u.%u", HIWORD(fixed->dwFileVersionMS),
                  LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(std::string(numbers), GLOWMENDER_VERSION);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(stringValue(block, "FileVersion"), GLOWMENDER_VERSION);
    EXPECT_EQ(stringValue(block, "ProductVersion"), GLOWMENDER_VERSION);
    EXPECT_EQ(stringValue(block, "ProductName"), "Glowmender");
    EXPECT_EQ(stringValue(block, "OriginalFilename"), "Glowmender.asi");
    EXPECT_NE(stringValue(block, "FileDescription").find("reloads"), std::string::npos);
}

} // namespace
