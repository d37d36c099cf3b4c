#include "gameimage.h"

#include <windows.h>
#include <winternl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "gamedata.h"
#include "transcript.h"
#include "world.h"

namespace {

struct Signature {
    const char* text;
    const std::uint8_t* planted;
};

// The texts a plugin searches for, each planted once by image.S. These, the operand offsets and
// the buffers' rooms below are the stand-in's own copies, independent of the plugin's on purpose:
// shared with it, a wrong one would agree with itself and no test could catch it.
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

// The fixed element of `pattern` whose byte is rarest in a sample of [begin, end), for memchr
// to look for: the filler is made of the signatures' common bytes, and looking for the first
// one stopped memchr every few bytes. pattern.size() when every element is a wildcard.
std::size_t rarestElement(const std::vector<PatternElement>& pattern, const std::uint8_t* begin,
                          const std::uint8_t* end) {
    std::size_t counts[256] = {};
    for (const std::uint8_t* at = begin; at < end; at += 97) {
        ++counts[*at];
    }
    std::size_t rarest = pattern.size();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (!pattern[i].wildcard && (rarest == pattern.size() ||
                                     counts[pattern[i].value] < counts[pattern[rarest].value])) {
            rarest = i;
        }
    }
    return rarest;
}

// First match in [begin, end): the offsets where the rarest fixed element holds, left to right,
// each checked element by element (64 MiB are searched in the big image).
const std::uint8_t* firstOccurrenceIn(const std::vector<PatternElement>& pattern,
                                      const std::uint8_t* begin, const std::uint8_t* end) {
    if (static_cast<std::size_t>(end - begin) < pattern.size()) {
        return nullptr;
    }
    const std::uint8_t* last = end - pattern.size(); // the last offset with room for the pattern
    const std::size_t anchor = rarestElement(pattern, begin, end);
    if (anchor == pattern.size()) {
        return begin;
    }
    for (const std::uint8_t* from = begin + anchor; from <= last + anchor;) {
        const void* hit = std::memchr(from, pattern[anchor].value,
                                      static_cast<std::size_t>(last + anchor - from) + 1);
        if (hit == nullptr) {
            return nullptr;
        }
        const std::uint8_t* at = static_cast<const std::uint8_t*>(hit) - anchor;
        std::size_t j = 0;
        while (j < pattern.size() && (pattern[j].wildcard || at[j] == pattern[j].value)) {
            ++j;
        }
        if (j == pattern.size()) {
            return at;
        }
        from = at + anchor + 1;
    }
    return nullptr;
}

const std::uint8_t* firstOccurrence(const std::vector<PatternElement>& pattern) {
    const ImageRange image = mainImage();
    return firstOccurrenceIn(pattern, image.base, image.base + image.size);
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

// The relative operands a plugin follows, by the name of what each names: the displacement at
// `displacement` from `base`, counted from `end`. Functions' operands name code.
struct Operand {
    const char* name;
    const std::uint8_t* base;
    std::ptrdiff_t displacement;
    std::ptrdiff_t end;
    bool code;
};

template <typename Function> const std::uint8_t* codeOf(Function function) {
    return reinterpret_cast<const std::uint8_t*>(function);
}

const Operand* operandNamed(const std::string& name) {
    static const Operand operands[] = {
        {"visualSettingsObject", gameSignature1, 0x2C, 0x30, false},
        {"visualSettingsLoad", gameSignature1, 0x31, 0x35, true},
        {"visualSettingsPath", codeOf(visualSettingsLoad), 0x07, 0x0B, false},
        {"cloudsLoad", gameSignature1, 0x120, 0x124, true},
        {"cloudsPath", codeOf(cloudsLoad), 0x2D, 0x31, false},
        {"weatherLoad", gameSignature1, 0xF3, 0xF7, true},
        {"weatherObject", gameSignature1, 0xEC, 0xF0, false},
        {"timecycleReload", gameSignature1, 0x10D, 0x111, true},
        {"timecycleObject", gameSignature1, 0x106, 0x10A, false},
        {"timecycleFiles", codeOf(timecycleReload), 0x1C3, 0x1C7, false},
        {"waterTuneLoad", gameSignature2, 0x0C, 0x10, true},
        {"waterTunePath", codeOf(waterTuneLoad), 0x22, 0x26, false},
        {"vfxLightningLoad", gameSignature3, 0x28, 0x2C, true},
        {"vfxLightningObjectRef", gameSignature3, 0x08, 0x0C, false},
        {"vfxLightningContext", gameSignature3, 0x15, 0x19, false},
        {"cloudKeyframesObject", gameSignature5, 0x03, 0x07, false},
        {"lensFlareLoad", gameSignature6, 0x0D, 0x11, true},
        {"lensFlarePath0", codeOf(lensFlareLoad), 0x2B, 0x2F, false},
        {"lensFlarePath1", codeOf(lensFlareLoad), 0x63, 0x67, false},
        {"lensFlarePath2", codeOf(lensFlareLoad), 0x9B, 0x9F, false},
        {"lensFlareObject", gameSignature7, 0x03, 0x07, false},
        {"dataFileListRef", gameSignature8, 0x0B, 0x10, false},
    };
    for (const Operand& operand : operands) {
        if (name == operand.name) {
            return &operand;
        }
    }
    return nullptr;
}

// As a game update can leave a signature in place while the code around it moves: one operand
// names a place past the end of the image, or a function's operand names the game's data.
bool moveOperand(const std::string& value, std::string& error) {
    std::istringstream in(value);
    std::string name;
    std::string where;
    in >> name >> where;
    const Operand* operand = operandNamed(name);
    if (operand == nullptr || (where != "past-image" && where != "into-data") ||
        (where == "into-data" && !operand->code)) {
        error = "expected: switch move-operand <operand> past-image, or <function> into-data";
        return false;
    }
    const auto* target = where == "into-data"
                             ? reinterpret_cast<const std::uint8_t*>(&gameVisualSettingsObject)
                             : mainImage().base + mainImage().size + 0x1000;
    auto* at = const_cast<std::uint8_t*>(operand->base) + operand->displacement;
    const auto displacement = static_cast<std::int32_t>(target - (operand->base + operand->end));
    DWORD oldProtection = 0;
    if (!VirtualProtect(at, sizeof displacement, PAGE_EXECUTE_READWRITE, &oldProtection)) {
        error = "cannot make the operand of " + name + " writable";
        return false;
    }
    std::memcpy(at, &displacement, sizeof displacement);
    VirtualProtect(at, sizeof displacement, oldProtection, &oldProtection);
    FlushInstructionCache(GetCurrentProcess(), at, sizeof displacement);
    return true;
}

bool readInteger(const std::string& text, long long low, long long high, long long& value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return *end == '\0' && value >= low && value <= high;
}

// The big image's filler code, between the stand-in's own code and the game code of image.S:
// uninitialised in the file, filled at start-up. Empty in the small image.
extern "C" std::uint8_t gameFillerCode[];
extern "C" std::uint8_t gameFillerCodeEnd[];

// Instructions the filler is made of, as compilers emit them, with "?" for an operand byte: many
// begin as the signatures do, so that a scan meets near misses all the way through.
const char* const fillerInstructions[] = {
    "48 8B 05 ? ? ? ?",
    "48 8D 0D ? ? ? ?",
    "48 8D 15 ? ? ? ?",
    "4C 8D 05 ? ? ? ?",
    "48 8B 0D ? ? ? ?",
    "E8 ? ? ? ?",
    "FF 15 ? ? ? ?",
    "48 89 5C 24 ?",
    "48 83 EC ?",
    "48 83 C4 ?",
    "40 53",
    "53",
    "5B",
    "55",
    "C3",
    "33 C9",
    "33 D2",
    "8B D9",
    "8B CB",
    "85 C0",
    "48 85 C0",
    "74 ?",
    "75 ?",
    "EB ?",
    "0F 84 ? ? ? ?",
    "0F 85 ? ? ? ?",
    "48 8B CE",
    "48 8B CB",
    "48 89 46 ?",
    "48 8B 46 ?",
    "41 BE ? 00 00 00",
    "83 FA ?",
    "83 F9 ?",
    "83 FB ?",
    "45 33 C0",
    "4D 85 C0",
    "49 0F 45 C0",
    "48 89 44 24 ?",
    "8B 44 24 ?",
    "F3 0F 10 05 ? ? ? ?",
    "0F B6 C0",
    "48 63 C8",
    "CC",
    "90",
    "66 90",
    "0F 1F 44 00 00",
    "48 83 3D ? ? ? ? 00",
    "B9 ? ? 00 00",
};

// Fills the filler with code-like bytes from a fixed seed, then breaks every copy of a signature
// that it happens to hold, so that the planted ones stay the first.
bool fillFillerCode(std::string& error) {
    const auto size = static_cast<std::size_t>(gameFillerCodeEnd - gameFillerCode);
    if (size == 0) {
        return true;
    }
    DWORD oldProtection = 0;
    if (!VirtualProtect(gameFillerCode, size, PAGE_READWRITE, &oldProtection)) {
        error = "cannot make the filler code writable";
        return false;
    }
    // Each instruction also as one little-endian word of its fixed bytes and one marking its
    // operand bytes, so that one of up to eight bytes is written in one store: the same bytes as
    // writing it byte by byte, each operand byte taken from the random word at its place.
    struct Instruction {
        std::vector<PatternElement> elements;
        std::uint64_t fixed = 0;
        std::uint64_t operandBytes = 0;
    };
    std::vector<Instruction> instructions;
    for (const char* text : fillerInstructions) {
        Instruction instruction{parse(text)};
        for (std::size_t j = 0; j < instruction.elements.size() && j < 8; ++j) {
            const PatternElement& element = instruction.elements[j];
            (element.wildcard ? instruction.operandBytes : instruction.fixed) |=
                (element.wildcard ? 0xFFull : element.value) << (8 * j);
        }
        instructions.push_back(instruction);
    }
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (std::size_t at = 0; at < size;) {
        const Instruction& instruction = instructions[next() % instructions.size()];
        const std::uint64_t operands = next();
        const std::size_t length = instruction.elements.size();
        if (length <= 8 && at + 8 <= size) {
            const std::uint64_t word = instruction.fixed | (operands & instruction.operandBytes);
            std::memcpy(gameFillerCode + at, &word, sizeof word);
            at += length;
            continue;
        }
        for (std::size_t j = 0; j < length && at < size; ++j, ++at) {
            gameFillerCode[at] = instruction.elements[j].wildcard
                                     ? static_cast<std::uint8_t>(operands >> (8 * (j % 8)))
                                     : instruction.elements[j].value;
        }
    }
    for (const Signature& signature : signatures) {
        const std::vector<PatternElement> pattern = parse(signature.text);
        std::size_t lastFixed = pattern.size() - 1;
        while (pattern[lastFixed].wildcard) {
            --lastFixed;
        }
        const std::uint8_t* from = gameFillerCode;
        while (const std::uint8_t* copy = firstOccurrenceIn(pattern, from, gameFillerCodeEnd)) {
            gameFillerCode[copy - gameFillerCode + static_cast<std::ptrdiff_t>(lastFixed)] ^= 0x01;
            from = copy + 1;
        }
    }
    VirtualProtect(gameFillerCode, size, PAGE_EXECUTE_READ, &oldProtection);
    FlushInstructionCache(GetCurrentProcess(), gameFillerCode, size);
    return true;
}

std::size_t pageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

// A page of the image to make unreadable once the other switches are applied: by
// "end", "middle" or "after-signature N", then "guard" for a guard page instead of a no-access
// one. The middle and the page after a signature must hold filler or a block's padding only, as
// in the big image, or the game's own code would stop on them.
struct UnreadablePage {
    std::uint8_t* page;
    bool guard;
    std::string where; // as the switch gave it
};

// The pages the switches ask for, made unreadable last and reported at the end of the run.
std::vector<UnreadablePage> unreadablePages;

bool unreadablePage(const std::string& value, UnreadablePage& out, std::string& error) {
    std::istringstream words(value);
    std::string where;
    std::string kind;
    words >> where;
    const ImageRange image = mainImage();
    const std::uintptr_t page = pageSize();
    const auto base = reinterpret_cast<std::uintptr_t>(image.base);
    std::uintptr_t at = 0;
    const bool big = gameFillerCodeEnd - gameFillerCode != 0;
    if (where == "end") {
        at = base + image.size - page;
    } else if (where == "middle" && big) {
        at = (base + image.size / 2) / page * page;
        if (at < reinterpret_cast<std::uintptr_t>(gameFillerCode) ||
            at + page > reinterpret_cast<std::uintptr_t>(gameFillerCodeEnd)) {
            error = "the middle of the image is not filler code";
            return false;
        }
    } else if (where == "after-signature" && big) {
        long long number = 0;
        std::string text;
        if (!(words >> text) || !readInteger(text, 1, signatureCount, number) || number == 4) {
            error = "expected: switch unreadable-page after-signature <1 to 8, not 4>";
            return false;
        }
        const Signature& signature = signatures[number - 1];
        const auto end =
            reinterpret_cast<std::uintptr_t>(signature.planted) + parse(signature.text).size();
        at = (end + page - 1) / page * page;
    } else {
        error = "expected: switch unreadable-page end|middle|after-signature N [guard] (middle "
                "and after-signature in GTA5-big.exe only)";
        return false;
    }
    if (words >> kind && kind != "guard") {
        error = "expected: switch unreadable-page ... [guard], not " + kind;
        return false;
    }
    out = {reinterpret_cast<std::uint8_t*>(at), kind == "guard", value};
    return true;
}

DWORD protectionOf(const void* page) {
    MEMORY_BASIC_INFORMATION info{};
    return VirtualQuery(page, &info, sizeof info) == sizeof info ? info.Protect : 0;
}

bool makeUnreadable(const UnreadablePage& target, std::string& error) {
    DWORD oldProtection = 0;
    const DWORD protection = target.guard ? protectionOf(target.page) | PAGE_GUARD : PAGE_NOACCESS;
    if (!VirtualProtect(target.page, pageSize(), protection, &oldProtection) ||
        protectionOf(target.page) != protection) {
        error = "cannot make the page at " + imageOffset(target.page) + " unreadable";
        return false;
    }
    return true;
}

// A guard page that anything touched has lost its guard, even where the touch was handled.
void reportUnreadablePages() {
    for (const UnreadablePage& target : unreadablePages) {
        const DWORD protection = protectionOf(target.page);
        const bool intact =
            target.guard ? (protection & PAGE_GUARD) != 0 : protection == PAGE_NOACCESS;
        recordLine("game: unreadable page " + target.where + (intact ? " untouched" : " TOUCHED"));
    }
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

bool applySwitch(const Switch& entry, bool& hide, std::string& error) {
    long long value = 0;
    if (entry.name == "unreadable-page") {
        UnreadablePage page{};
        if (!unreadablePage(entry.value, page, error)) {
            return false;
        }
        unreadablePages.push_back(page);
        return true;
    }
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
    if (entry.name == "datafile-weather" && entry.value == "redirected") {
        // As an earlier copy of a plugin in this process left it.
        if (weatherEntry() == nullptr) {
            error = "datafile-weather redirected: the list has no weather entry";
            return false;
        }
        std::memcpy(weatherEntry(), "Glowmender/weather.xml", sizeof "Glowmender/weather.xml");
        return true;
    }
    if (entry.name == "move-operand") {
        return moveOperand(entry.value, error);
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
    if (entry.name == "loader-hashes" && entry.value.empty()) {
        nameLoaderHashes();
        return true;
    }
    if (entry.name == "hide-main-module" && entry.value.empty()) {
        hide = true;
        return true;
    }
    if (isWorldSwitch(entry.name)) {
        return applyWorldSwitch(entry, error);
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

// The path buffers a plugin redirects, with the room each offers.
struct PathBuffer {
    const char* name;
    char* buffer;
    std::size_t room;
};
const PathBuffer pathBuffers[] = {
    {"visualSettingsPath", gameVisualSettingsPath, 30},
    {"waterTunePath", gameWaterTunePath, 25},
    {"cloudsPath", gameCloudsPath, 22},
    {"lensFlarePath0", gameLensFlarePath0, 27},
    {"lensFlarePath1", gameLensFlarePath1, 27},
    {"lensFlarePath2", gameLensFlarePath2, 27},
};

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

// A buffer a plugin may write, and the room it may write in: from `room` on, every byte must
// stay as the game left it when plugins loaded. The buffers are longer than their rooms, with
// longer game texts, so that what survives of a game text shows.
struct WritableBuffer {
    std::string name;
    std::uint8_t* bytes;
    const std::uint8_t* original;
    std::size_t size;
    std::size_t room;
};

std::vector<WritableBuffer> writableBuffers() {
    std::vector<WritableBuffer> buffers;
    for (const PathBuffer& path : pathBuffers) {
        buffers.push_back({path.name, reinterpret_cast<std::uint8_t*>(path.buffer),
                           reinterpret_cast<const std::uint8_t*>(originalPathBuffer(path.buffer)),
                           pathBufferSize, path.room});
    }
    // Of the data-file entries only the weather entry's path may change, and only its first 23
    // bytes; the others offer no room at all.
    const auto* weather = reinterpret_cast<const std::uint8_t*>(weatherEntry());
    for (std::size_t i = 0; i < dataFileEntryCount; ++i) {
        std::uint8_t* entry = gameDataFileEntries + i * dataFileEntrySize;
        buffers.push_back({entry == weather ? "weatherEntry" : "dataFileEntry" + std::to_string(i),
                           entry, originalDataFileEntry(i), dataFileEntrySize,
                           entry == weather ? std::size_t{23} : 0});
    }
    // Each timecycle record offers its 64-character path field and the zero after it.
    for (std::size_t i = 0; i < timecycleRecordCount; ++i) {
        buffers.push_back({"timecycle" + std::to_string(i),
                           gameTimecycleFiles + i * timecycleRecordSize, originalTimecycleRecord(i),
                           timecycleRecordSize, timecyclePathEnd + 1});
    }
    return buffers;
}

// One line for each buffer changed at or past its room's end. True when there is none.
bool reportOverruns() {
    bool kept = true;
    for (const WritableBuffer& buffer : writableBuffers()) {
        for (std::size_t i = buffer.room; i < buffer.size; ++i) {
            if (buffer.bytes[i] != buffer.original[i]) {
                recordLine("game: OVERRUN " + buffer.name + ": byte " + std::to_string(i) +
                           " changed, at or past the end of its " + std::to_string(buffer.room) +
                           "-byte room");
                kept = false;
                break;
            }
        }
    }
    return kept;
}

} // namespace

bool prepareGameImage(const std::vector<Switch>& switches, std::string& error) {
    initGameData();
    if (!fillFillerCode(error) || !checkSignatures(error)) {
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
    // Last, since the other switches search the image.
    for (const UnreadablePage& page : unreadablePages) {
        if (!makeUnreadable(page, error)) {
            return false;
        }
    }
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

bool scribbleGameBuffer(const std::string& name, std::size_t offset) {
    for (const WritableBuffer& buffer : writableBuffers()) {
        if (buffer.name == name && offset < buffer.size) {
            buffer.bytes[offset] ^= 0x5A;
            return true;
        }
    }
    return false;
}

bool reportGameImage() {
    for (const PathBuffer& path : pathBuffers) {
        reportBuffer(path.name, path.buffer);
    }
    reportDataFileEntries();
    reportTimecycleTable();
    reportUnreadablePages();
    return reportOverruns();
}
