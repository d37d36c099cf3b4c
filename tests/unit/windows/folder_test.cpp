// The plugin folder through the wide Windows functions: presence is an open for reading, reads
// are binary and bounded, opens share everything, names the code page cannot spell work, and the
// plugin's own files are written hidden.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"

using namespace std::string_literals;
#include "scratch_folder.h"

namespace {

class PluginFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.entered());
        CreateDirectoryA("Glowmender", nullptr);
    }
    static void write(const char* path, const std::string& bytes) {
        std::FILE* out = std::fopen(path, "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    ScratchFolder folder_{"folder"};
    const FolderAccess access_ = systemFolderAccess();
};

TEST_F(PluginFolder, ThreeAnswersAndTheBytesOfAReadableFile) {
    write("Glowmender/clouds.xml", std::string("<a>\0\r\n</a>", 10));
    write("Glowmender/empty.xml", "");
    CreateDirectoryA("Glowmender/dir.xml", nullptr);
    std::string bytes = "stale";
    EXPECT_EQ(access_.readFile("Glowmender/clouds.xml", bytes, SIZE_MAX), FileState::readable);
    EXPECT_EQ(bytes, std::string("<a>\0\r\n</a>", 10)) << "binary: no line end translated";
    EXPECT_EQ(access_.readFile("Glowmender/clouds.xml", bytes, 4), FileState::readable);
    EXPECT_EQ(bytes, "<a>\0"s) << "never more than the limit";
    EXPECT_EQ(access_.testFile("Glowmender/empty.xml"), FileState::readable) << "empty is present";
    EXPECT_EQ(access_.testFile("Glowmender/missing.xml"), FileState::absent);
    EXPECT_EQ(access_.testFile("Glowmender/dir.xml"), FileState::absent) << "a folder is no file";
    EXPECT_EQ(access_.testFile("Missing/clouds.xml"), FileState::absent);
    EXPECT_EQ(access_.readFile("Glowmender/missing.xml", bytes, SIZE_MAX), FileState::absent);
    EXPECT_EQ(bytes, "");

    // Held by a program that shares nothing: there, but not ours to read.
    HANDLE held = CreateFileA("Glowmender/clouds.xml", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(access_.testFile("Glowmender/clouds.xml"), FileState::unreadable);
    EXPECT_EQ(access_.readFile("Glowmender/clouds.xml", bytes, SIZE_MAX), FileState::unreadable);
    EXPECT_EQ(bytes, "");
    const FileFacts facts = access_.factsOf("Glowmender/clouds.xml");
    EXPECT_TRUE(facts.present) << "its entry is read without opening it for reading";
    EXPECT_EQ(facts.size, 10u);
    EXPECT_NE(facts.fileIndex, 0u) << "opened with no access asked for, which no holder refuses";
    CloseHandle(held);
    EXPECT_EQ(access_.testFile("Glowmender/clouds.xml"), FileState::readable);
}

TEST_F(PluginFolder, AFileHeldByAnEditorThatSharesStaysOursToRead) {
    HANDLE held = CreateFileA("Glowmender/held.xml", GENERIC_READ | GENERIC_WRITE | DELETE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::string bytes;
    EXPECT_EQ(access_.readFile("Glowmender/held.xml", bytes, SIZE_MAX), FileState::readable);
    CloseHandle(held);
}

TEST_F(PluginFolder, FollowsTheCurrentDirectoryOnEveryCall) {
    write("Glowmender/empty.xml", "");
    ASSERT_EQ(access_.testFile("Glowmender/empty.xml"), FileState::readable);
    SetCurrentDirectoryA("Glowmender");
    EXPECT_EQ(access_.testFile("Glowmender/empty.xml"), FileState::absent);
    SetCurrentDirectoryA(folder_.path().c_str());
    EXPECT_EQ(access_.testFile("Glowmender/empty.xml"), FileState::readable);
}

// Two versions of one size and one last-write time, as two copies of a file are.
void setLastWrite(const char* path, FILETIME time) {
    HANDLE file = CreateFileA(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
    CloseHandle(file);
}

TEST_F(PluginFolder, FactsTellAnotherFileAndAWriteApartWhateverItsSizeAndTime) {
    const FILETIME time{0x12345678, 0x01d00000};
    for (const char* name : {"Glowmender/a.xml", "Glowmender/b.xml", "Glowmender/c.xml"}) {
        write(name, std::string("<") + name[11] + "/>");
        setLastWrite(name, time);
    }
    const FileFacts a = access_.factsOf("Glowmender/a.xml");
    const FileFacts b = access_.factsOf("Glowmender/b.xml");
    ASSERT_TRUE(a.present && b.present);
    EXPECT_EQ(a.size, 4u);
    EXPECT_EQ(a.lastWrite, (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
    EXPECT_NE(a.fileIndex, 0u);
    EXPECT_NE(a.fileIndex, b.fileIndex);
    EXPECT_NE(a.changeTime, 0u);
    ASSERT_TRUE(MoveFileExA("Glowmender/b.xml", "Glowmender/a.xml", MOVEFILE_REPLACE_EXISTING));
    const FileFacts renamed = access_.factsOf("Glowmender/a.xml");
    EXPECT_EQ(renamed.fileIndex, b.fileIndex) << "a file renamed over another is another file";
    EXPECT_EQ(renamed.lastWrite, a.lastWrite);
    EXPECT_NE(renamed, a);
    // Copied over as a file manager copies: the same file, its size and last-write time as they
    // were, and only its change time to tell.
    ASSERT_TRUE(CopyFileA("Glowmender/c.xml", "Glowmender/a.xml", FALSE));
    const FileFacts copied = access_.factsOf("Glowmender/a.xml");
    EXPECT_EQ(copied.fileIndex, renamed.fileIndex);
    EXPECT_EQ(copied.size, renamed.size);
    EXPECT_EQ(copied.lastWrite, renamed.lastWrite);
    EXPECT_NE(copied, renamed);
    EXPECT_EQ(access_.factsOf("Glowmender/a.xml"), copied) << "nothing changed since";
    EXPECT_FALSE(access_.factsOf("Glowmender/b.xml").present);
    EXPECT_FALSE(access_.factsOf("Glowmender").present) << "a folder";
}

TEST_F(PluginFolder, OwnFilesAreWrittenHiddenAndWrittenAgain) {
    ASSERT_TRUE(access_.writeOwnFile("Glowmender/clouds.xm~", "<first/>"));
    // Windows refuses to replace a hidden file with one that is not asked to be hidden.
    ASSERT_TRUE(access_.writeOwnFile("Glowmender/clouds.xm~", "<second/>"));
    std::string bytes;
    EXPECT_EQ(access_.readFile("Glowmender/clouds.xm~", bytes, SIZE_MAX), FileState::readable);
    EXPECT_EQ(bytes, "<second/>");
    const DWORD attributes = GetFileAttributesA("Glowmender/clouds.xm~");
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_TRUE(access_.removeFile("Glowmender/clouds.xm~"));
    EXPECT_EQ(access_.testFile("Glowmender/clouds.xm~"), FileState::absent);
}

TEST_F(PluginFolder, ARenameOverReplacesInOneStepAndTheHiddenAttributeTravels) {
    ASSERT_TRUE(access_.writeOwnFile("Copies/clouds.xml", "<old/>"));
    ASSERT_TRUE(access_.writeOwnFile("Copies/clouds.xml.new", "<new/>"));
    const FileFacts old = access_.factsOf("Copies/clouds.xml");
    const FileFacts temporary = access_.factsOf("Copies/clouds.xml.new");
    ASSERT_TRUE(access_.replaceFile("Copies/clouds.xml.new", "Copies/clouds.xml"));
    const FileFacts replaced = access_.factsOf("Copies/clouds.xml");
    EXPECT_TRUE(old.present && replaced.present);
    EXPECT_NE(old.fileIndex, 0u);
    EXPECT_NE(replaced.fileIndex, old.fileIndex) << "another file under the name";
    EXPECT_EQ(replaced.fileIndex, temporary.fileIndex);
    EXPECT_FALSE(access_.factsOf("Copies").present) << "a folder";
    std::string bytes;
    EXPECT_EQ(access_.readFile("Copies/clouds.xml", bytes, SIZE_MAX), FileState::readable);
    EXPECT_EQ(bytes, "<new/>");
    EXPECT_EQ(access_.testFile("Copies/clouds.xml.new"), FileState::absent);
    EXPECT_NE(GetFileAttributesA("Copies/clouds.xml") & FILE_ATTRIBUTE_HIDDEN, 0u);
    // A target another program holds without sharing stays as it was.
    ASSERT_TRUE(access_.writeOwnFile("Copies/clouds.xml.new", "<newer/>"));
    HANDLE held =
        CreateFileA("Copies/clouds.xml", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(access_.replaceFile("Copies/clouds.xml.new", "Copies/clouds.xml"));
    CloseHandle(held);
    EXPECT_EQ(access_.readFile("Copies/clouds.xml", bytes, SIZE_MAX), FileState::readable);
    EXPECT_EQ(bytes, "<new/>");
}

// A held file is read by anyone, but held, written or deleted by no one else, until let go; one
// made is made in hidden folders, and one that is not there is held only when it is to be made.
TEST_F(PluginFolder, AHeldFileIsOursAloneToWriteUntilLetGo) {
    const std::string text = "marker\r\n";
    EXPECT_FALSE(access_.holdFile("Made/marker.txt", nullptr)) << "not there, not to be made";
    EXPECT_EQ(GetFileAttributesA("Made"), INVALID_FILE_ATTRIBUTES);
    HeldFile held = access_.holdFile("Made/marker.txt", &text);
    ASSERT_TRUE(held);
    EXPECT_NE(GetFileAttributesA("Made") & FILE_ATTRIBUTE_HIDDEN, 0u);
    std::string bytes;
    EXPECT_EQ(access_.readFile("Made/marker.txt", bytes, SIZE_MAX), FileState::readable);
    EXPECT_EQ(bytes, text);
    EXPECT_TRUE(access_.factsOf("Made/marker.txt").present);
    EXPECT_FALSE(access_.holdFile("Made/marker.txt", nullptr)) << "held by another";
    EXPECT_FALSE(access_.holdFile("Made/marker.txt", &text));
    EXPECT_FALSE(access_.removeFile("Made/marker.txt"));
    EXPECT_FALSE(RemoveDirectoryA("Made"));
    HANDLE writer = CreateFileA("Made/marker.txt", GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    held.reset();
    HeldFile again = access_.holdFile("Made/marker.txt", nullptr);
    EXPECT_TRUE(again) << "let go";
    EXPECT_EQ(access_.readFile("Made/marker.txt", bytes, SIZE_MAX), FileState::readable);
    EXPECT_EQ(bytes, text) << "an existing file is held as it is";
}

// Folder names the ANSI code page cannot spell: the plugin's relative paths reach the files all
// the same, and the checker's whole UTF-8 paths spell them.
TEST_F(PluginFolder, FindsFilesUnderFoldersTheCodePageCannotSpell) {
    const wchar_t* names[] = {L"\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430",
                              L"\u65e5\u672c\u8a9e", L"emoji\U0001F600"};
    const char* utf8Names[] = {
        "\xD0\x9A\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBB\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "emoji\xF0\x9F\x98\x80"};
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(CreateDirectoryW(names[i], nullptr));
        ASSERT_TRUE(SetCurrentDirectoryW(names[i]));
        CreateDirectoryA("Glowmender", nullptr);
        write("Glowmender/clouds.xml", "<c/>");
        EXPECT_EQ(access_.testFile("Glowmender/clouds.xml"), FileState::readable);
        EXPECT_EQ(access_.testFile("Glowmender/watertune.xml"), FileState::absent);
        SetCurrentDirectoryA(folder_.path().c_str());
        const std::string whole = folder_.path() + "\\" + utf8Names[i] + "\\Glowmender";
        std::vector<FolderEntry> entries;
        ASSERT_TRUE(access_.listFolder(whole.c_str(), entries)) << whole;
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].name, "clouds.xml");
        std::string bytes;
        EXPECT_EQ(access_.readFile((whole + "\\clouds.xml").c_str(), bytes, SIZE_MAX),
                  FileState::readable);
        EXPECT_EQ(bytes, "<c/>");
        SetCurrentDirectoryW(names[i]);
        DeleteFileA("Glowmender/clouds.xml");
        RemoveDirectoryA("Glowmender");
        SetCurrentDirectoryA(folder_.path().c_str());
        RemoveDirectoryW(names[i]);
    }
}

} // namespace
