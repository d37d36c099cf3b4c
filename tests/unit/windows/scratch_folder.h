// A folder of its own for one test, made the current directory while the test runs, so that the
// plugin's relative paths ("./Glowmender.log", "Glowmender/...") resolve inside it. Whatever the
// test leaves there is removed, and the previous current directory comes back.
#pragma once

#include <windows.h>

#include <string>

class ScratchFolder {
  public:
    explicit ScratchFolder(const char* name) {
        char current[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, current);
        previous_ = current;
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        path_ =
            std::string(temp) + "glowmender-" + name + "-" + std::to_string(GetCurrentProcessId());
        removeTree(path_);
        CreateDirectoryA(path_.c_str(), nullptr);
        entered_ = SetCurrentDirectoryA(path_.c_str()) != 0;
    }
    ~ScratchFolder() {
        SetCurrentDirectoryA(previous_.c_str());
        removeTree(path_);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool entered() const { return entered_; }
    const std::string& path() const { return path_; }
    // The current directory before, where the tests' own binaries lie.
    const std::string& previous() const { return previous_; }

  private:
    static void removeTree(const std::string& folder) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = found.cFileName;
                if (name == "." || name == "..") {
                    continue;
                }
                const std::string path = folder + "\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    removeTree(path);
                } else {
                    DeleteFileA(path.c_str());
                }
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(folder.c_str());
    }

    std::string previous_;
    std::string path_;
    bool entered_ = false;
};
