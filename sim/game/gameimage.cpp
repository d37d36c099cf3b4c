#include "gameimage.h"

#include <windows.h>
#include <winternl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "gamedata.h"
#include "transcript.h"

namespace {

struct Signature {
    const char* text;
    const std::uint8_t* planted;
};

// The texts a plugin searches for, each planted once by image.S.
const Signature signatures[] = {
    {"40 53 48 83 EC 20 8B D9 48 8D 0D ? ? ? ? E8 ? ? ? ? 83 FB 01 75 2A", gameSignature1},
    {"41 BE 04 00 00 00 41 3B CE 75 29 E8 ? ? ? ? 33 C9", gameSignature2},
    {"83 FA 01 75 43 48 8B 0D ? ? ? ? 48 83 64 24 20 00", gameSignature3},
    {"48 83 EC 48 48 8B 05 ? ? ? ? 4C 8B 0D ? ? ? ? 4D 85 C0 49 0F 45 C0", gameSignature4},
    {"48 8D 0D ? ? ? ? 45 33 C0 E8 ? ? ? ? EB 11 83 F9 04", gameSignature5},
    {"48 8B CE 48 89 46 28", gameSignature6},
    {"48 8D 0D ? ? ? ? 8B D3 E8 ? ? ? ? 48 8D 0D ? ? ? ? E8 ? ? ? ? E8", gameSignature7},
    {"48 8B C8 E8 ?? ?? ?? ?? 48 83 3D ?? ?? ?? ?? 00 75 2B B9 08 01 00 00", gameSignature8},
};
constexpr int signatureCount = sizeof signatures / sizeof signatures[0];

struct PatternElement {
    bool wildcard;
    std::uint8_t value;
};

// The planted texts are ours, so they always parse.
std::vector<PatternElement> parse(const char* text) {
    std::vector<PatternElement> elements;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        if (token[0] == '?') {
            elements.push_back({true, 0});
        } else {
            elements.push_back({false, static_cast<std::uint8_t>(std::stoul(token, nullptr, 16))});
        }
    }
    return elements;
}

struct ImageRange {
    const std::uint8_t* base;
    std::size_t size;
};

// The whole main-module image, its extent taken from the PE header rather than from the loader,
// so that it stays known while the module is hidden from the loader's lists.
ImageRange mainImage() {
    const auto* base = reinterpret_cast<const std::uint8_t*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    return {base, nt->OptionalHeader.SizeOfImage};
}

// First match in the image: every offset, every element, left to right.
const std::uint8_t* firstOccurrence(const std::vector<PatternElement>& pattern) {
    const ImageRange image = mainImage();
    for (std::size_t offset = 0; offset + pattern.size() <= image.size; ++offset) {
        std::size_t j = 0;
        while (j < pattern.size() &&
               (pattern[j].wildcard || image.base[offset + j] == pattern[j].value)) {
            ++j;
        }
        if (j == pattern.size()) {
            return image.base + offset;
        }
    }
    return nullptr;
}

std::string imageOffset(const std::uint8_t* address) {
    char text[32];
    std::snprintf(text, sizeof text, "+0x%llX",
                  static_cast<unsigned long long>(address - mainImage().base));
    return text;
}

bool checkSignatures(std::string& error) {
    for (int i = 0; i < signatureCount; ++i) {
        const std::uint8_t* found = firstOccurrence(parse(signatures[i].text));
        if (found != signatures[i].planted) {
            error = "signature " + std::to_string(i + 1) + " first occurs at " +
                    (found ? imageOffset(found) : std::string("no place")) +
                    ", not where it is planted (" + imageOffset(signatures[i].planted) + ")";
            return false;
        }
    }
    return true;
}

// Changes the signature's last byte, which no signature leaves to a wildcard; the code around
// it stays valid instructions.
bool breakSignature(int number, std::string& error) {
    const std::vector<PatternElement> pattern = parse(signatures[number - 1].text);
    auto* byte = const_cast<std::uint8_t*>(signatures[number - 1].planted) + pattern.size() - 1;
    DWORD oldProtection = 0;
    if (!VirtualProtect(byte, 1, PAGE_EXECUTE_READWRITE, &oldProtection)) {
        error = "cannot make signature " + std::to_string(number) + " writable";
        return false;
    }
    *byte ^= 0x01;
    VirtualProtect(byte, 1, oldProtection, &oldProtection);
    FlushInstructionCache(GetCurrentProcess(), byte, 1);
    if (const std::uint8_t* still = firstOccurrence(pattern)) {
        error = "signature " + std::to_string(number) + " still occurs at " + imageOffset(still);
        return false;
    }
    return true;
}

// The loader's module lists in the process environment block, as laid out in 64-bit processes.
// The 64-bit TEB keeps the PEB's address at gs:[60h]. Read directly: the header's intrinsic trips
// a bounds warning of this compiler.
PEB* processEnvironmentBlock() {
    PEB* peb;
    asm("movq %%gs:0x60, %0" : "=r"(peb));
    return peb;
}

bool hideRequested;
void* hiddenImageBase;

// GetModuleHandleA(NULL) answers the PEB's image base. Pointing that one byte into the image
// makes K32GetModuleInformation find no module for it, while the loader's lists, the image and
// lookups by address stay as they are.
void hideMainModule() {
    PEB* peb = processEnvironmentBlock();
    hiddenImageBase = peb->Reserved3[1];
    peb->Reserved3[1] = static_cast<char*>(hiddenImageBase) + 1;
}

bool readInteger(const std::string& text, long long low, long long high, long long& value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return *end == '\0' && value >= low && value <= high;
}

bool applySwitch(const Switch& entry, bool& hide, std::string& error) {
    long long value = 0;
    if (entry.name == "break-signature") {
        if (!readInteger(entry.value, 1, signatureCount, value)) {
            error = "expected: switch break-signature <1 to 8>";
            return false;
        }
        return breakSignature(static_cast<int>(value), error);
    }
    if (entry.name == "datafile-list" && entry.value == "null") {
        gameDataFileListRef = nullptr;
        return true;
    }
    if (entry.name == "datafile-weather" && entry.value == "absent") {
        dropWeatherEntry();
        return true;
    }
    if (entry.name == "datafile-count") {
        if (!readInteger(entry.value, INT16_MIN, gameDataFileList.count, value)) {
            error = "expected: switch datafile-count <" + std::to_string(INT16_MIN) + " to " +
                    std::to_string(gameDataFileList.count) + ">";
            return false;
        }
        gameDataFileList.count = static_cast<std::int16_t>(value);
        return true;
    }
    if (entry.name == "hide-main-module" && entry.value.empty()) {
        hide = true;
        return true;
    }
    error = "unknown switch " + entry.name + (entry.value.empty() ? "" : " " + entry.value);
    return false;
}

// The buffer's text up to its first zero; then, while that zero lies inside the game's own text,
// what is left of the game's text after it; then whether the bytes after the game's zero are as
// the game left them.
std::string describeBuffer(const char* buffer, const char* original, std::size_t size) {
    const std::size_t length = strnlen(buffer, size);
    const std::size_t gameLength = strnlen(original, size);
    std::string text = quoted(std::string(buffer, length).c_str());
    if (length < gameLength) {
        const char* rest = buffer + length + 1;
        text += ", then " + quoted(std::string(rest, strnlen(rest, size - length - 1)).c_str());
    }
    const bool fillerIntact =
        gameLength >= size ||
        std::memcmp(buffer + gameLength + 1, original + gameLength + 1, size - gameLength - 1) == 0;
    return text + (fillerIntact ? ", filler intact" : ", filler CHANGED");
}

void reportBuffer(const char* name, const char* buffer) {
    recordLine(std::string("game: buffer ") + name + " " +
               describeBuffer(buffer, originalPathBuffer(buffer), pathBufferSize));
}

void reportDataFileEntries() {
    const char* weather = weatherEntry();
    for (std::size_t i = 0; i < dataFileEntryCount; ++i) {
        const auto* entry =
            reinterpret_cast<const char*>(gameDataFileEntries + i * dataFileEntrySize);
        const auto* original = reinterpret_cast<const char*>(originalDataFileEntry(i));
        if (entry == weather) {
            recordLine("game: buffer weatherEntry " +
                       describeBuffer(entry, original, dataFileEntrySize));
        } else if (std::memcmp(entry, original, dataFileEntrySize) != 0) {
            recordLine("game: data-file entry " + std::to_string(i) +
                       " CHANGED: " + describeBuffer(entry, original, dataFileEntrySize));
        }
    }
    if (weather == nullptr) {
        recordLine("game: buffer weatherEntry (no weather entry)");
    }
}

void reportTimecycleTable() {
    std::size_t untouched = 0;
    for (std::size_t i = 0; i < timecycleRecordCount; ++i) {
        const std::uint8_t* record = gameTimecycleFiles + i * timecycleRecordSize;
        if (std::memcmp(record, originalTimecycleRecord(i), timecycleRecordSize) == 0) {
            ++untouched;
        } else {
            recordLine("game: rewritten " + describeTimecycleRecord(i, record));
        }
    }
    recordLine("game: timecycle table: " + std::to_string(untouched) + " records untouched");
}

} // namespace

bool prepareGameImage(const std::vector<Switch>& switches, std::string& error) {
    initGameData();
    if (!checkSignatures(error)) {
        return false;
    }
    bool hide = false;
    for (const Switch& entry : switches) {
        if (!applySwitch(entry, hide, error)) {
            return false;
        }
        recordLine("game: switch " + entry.name + (entry.value.empty() ? "" : " " + entry.value));
    }
    hideRequested = hide;
    snapshotGameData();
    return true;
}

bool writeGameAddresses(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    const struct {
        const char* name;
        const void* address;
    } addresses[] = {
        {"visualSettingsLoad", reinterpret_cast<const void*>(visualSettingsLoad)},
        {"waterTuneLoad", reinterpret_cast<const void*>(waterTuneLoad)},
        {"cloudsLoad", reinterpret_cast<const void*>(cloudsLoad)},
        {"vfxLightningLoad", reinterpret_cast<const void*>(vfxLightningLoad)},
        {"weatherLoad", reinterpret_cast<const void*>(weatherLoad)},
        {"timecycleReload", reinterpret_cast<const void*>(timecycleReload)},
        {"cloudKeyframesLoad", reinterpret_cast<const void*>(cloudKeyframesLoad)},
        {"lensFlareLoad", reinterpret_cast<const void*>(lensFlareLoad)},
        {"visualSettingsObject", &gameVisualSettingsObject},
        {"timecycleFiles", gameTimecycleFiles},
        {"timecycleObject", &gameTimecycleObject},
        {"vfxLightningObjectRef", &gameVfxLightningObjectRef},
        {"vfxLightningContext", &gameVfxLightningContext},
        {"weatherObject", &gameWeatherObject},
        {"cloudKeyframesObject", &gameCloudKeyframesObject},
        {"lensFlareObject", &gameLensFlareObject},
        {"visualSettingsPath", gameVisualSettingsPath},
        {"waterTunePath", gameWaterTunePath},
        {"cloudsPath", gameCloudsPath},
        {"weatherPath", weatherEntry()},
        {"lensFlarePaths[0]", gameLensFlarePath0},
        {"lensFlarePaths[1]", gameLensFlarePath1},
        {"lensFlarePaths[2]", gameLensFlarePath2},
        {"dataFileListRef", &gameDataFileListRef},
        {"dataFileList", &gameDataFileList},
        {"dataFileEntries", gameDataFileEntries},
    };
    for (const auto& entry : addresses) {
        std::fprintf(
            file, "%s 0x%016llX\n", entry.name,
            static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(entry.address)));
    }
    return std::fclose(file) == 0;
}

void beginPluginLoading() {
    if (hideRequested) {
        hideMainModule();
    }
}

void endPluginLoading() {
    if (hiddenImageBase != nullptr) {
        processEnvironmentBlock()->Reserved3[1] = hiddenImageBase;
        hiddenImageBase = nullptr;
    }
}

void reportGameImage() {
    reportBuffer("visualSettingsPath", gameVisualSettingsPath);
    reportBuffer("waterTunePath", gameWaterTunePath);
    reportBuffer("cloudsPath", gameCloudsPath);
    reportBuffer("lensFlarePath0", gameLensFlarePath0);
    reportBuffer("lensFlarePath1", gameLensFlarePath1);
    reportBuffer("lensFlarePath2", gameLensFlarePath2);
    reportDataFileEntries();
    reportTimecycleTable();
}
