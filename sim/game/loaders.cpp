// The game's loaders. Each reads, at the moment of the call, the file its buffer or argument
// names, relative to the current directory, and records one transcript line with its arguments
// and what it read. The XML loaders parse what they read as strictly as the game would (which
// takes a comment with "--" inside, as XML 1.0 does not, and nothing else XML refuses), so that
// bytes the plugin should not have handed over (a file cut short, one never checked) show in that
// line. The buffer-reading ones are entered through the thunks of image.S, which hand over the
// buffer address their own code names.
#include <expat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "actions.h"
#include "common/wide_text.h"
#include "gamedata.h"
#include "gameimage.h"
#include "transcript.h"

namespace {

std::vector<LoaderAction> loaderActions;
// Whether each read names a hash of its bytes (switch loader-hashes).
bool namingHashes = false;

const char* const loaderNames[] = {
    "visualSettingsLoad", "waterTuneLoad",   "cloudsLoad",         "vfxLightningLoad",
    "weatherLoad",        "timecycleReload", "cloudKeyframesLoad", "lensFlareLoad",
};

struct FileRead {
    std::string path;
    bool original = false; // one of the game's own paths, read from its originals folder
    bool found = false;
    std::size_t bytes = 0;
    std::uint32_t hash = 0; // FNV-1a of the bytes
    std::string fault;      // for an XML file that is not well-formed: the parser's words and where
    bool loadable = false;  // present, not empty, not marked "#broken" and, if XML, well-formed
};

enum class Format { xml, text };

bool isGamePath(const std::string& path) {
    for (const char* device : {"common:/", "platform:/"}) {
        const std::size_t length = std::strlen(device);
        if (path.size() >= length && _strnicmp(path.c_str(), device, length) == 0) {
            return true;
        }
    }
    return false;
}

// The text of a game buffer up to its zero, never beyond the buffer.
std::string bufferText(const char* buffer, std::size_t size) {
    if (buffer == nullptr) {
        return {};
    }
    return std::string(buffer, strnlen(buffer, size));
}

// The game keeps its own files in archives; the stand-in keeps them in its game folder under
// originals\, by device: "common:/data/x.xml" is originals\common\data\x.xml there.
std::wstring originalFile(const std::string& path) {
    const std::size_t colon = path.find(':');
    std::string device = path.substr(0, colon);
    for (char& c : device) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::string rest = path.substr(colon + 1);
    for (char& c : rest) {
        c = c == '/' ? '\\' : c;
    }
    const std::wstring folder = folderOfExecutable();
    rest.erase(0, std::min(rest.size(), rest.find_first_not_of('\\')));
    return folder + L"originals\\" + wideText(device) + L"\\" + wideText(rest);
}

// The text's characters as the game's reader steps through them: bytes, or UTF-16 units where a
// byte-order mark or a zero in the first two bytes says so, as expat finds it.
struct Units {
    std::string& bytes;
    std::size_t width = 1;
    std::size_t low = 0; // of a unit's two bytes, the one that holds an ASCII character

    explicit Units(std::string& text) : bytes(text) {
        if (text.size() >= 2) {
            const auto first = static_cast<unsigned char>(text[0]);
            const auto second = static_cast<unsigned char>(text[1]);
            if ((first == 0xFE && second == 0xFF) || first == 0) {
                width = 2;
                low = 1;
            } else if ((first == 0xFF && second == 0xFE) || second == 0) {
                width = 2;
            }
        }
    }
    std::size_t count() const { return bytes.size() / width; }
    char at(std::size_t unit) const {
        const std::size_t byte = unit * width;
        return width == 2 && bytes[byte + 1 - low] != 0 ? '\0' : bytes[byte + low];
    }
    bool startsWith(std::size_t unit, const char* text) const {
        for (; *text != '\0'; ++text, ++unit) {
            if (unit >= count() || at(unit) != *text) {
                return false;
            }
        }
        return true;
    }
    // The first unit of `text` at or after `unit`, or count().
    std::size_t find(std::size_t unit, const char* text) const {
        while (unit < count() && !startsWith(unit, text)) {
            ++unit;
        }
        return unit;
    }
    void blank(std::size_t unit) { bytes[unit * width + low] = ' '; }
};

// A comment from its "<!--" to the first "-->" after it. The game's reader takes "--" inside one
// and "--->" at its end, which XML 1.0 does not: each hyphen that breaks the rule becomes a
// blank, which leaves the rest where it stood. Answers where the comment's text ends, or
// count() when it does not end.
std::size_t readComment(Units& text, std::size_t start) {
    const std::size_t end = text.find(start + 4, "-->");
    if (end == text.count()) {
        return end;
    }
    for (std::size_t unit = start + 4; unit < end; ++unit) {
        if (text.at(unit) == '-' && (unit + 1 == end || text.at(unit + 1) == '-')) {
            text.blank(unit);
        }
    }
    return end + 3;
}

// The bytes as the game's reader takes them, for expat: comments as readComment reads them,
// found where markup stands (not in a CDATA section, a processing instruction, a quoted value).
std::string asTheGameReadsComments(std::string bytes) {
    Units text(bytes);
    const std::size_t count = text.count();
    std::size_t unit = 0;
    const auto past = [&](std::size_t from, const char* end) {
        const std::size_t found = text.find(from, end);
        return found == count ? count : found + std::strlen(end);
    };
    // A quoted value from its quote, or what is not one: where it ends.
    const auto quoted = [&](std::size_t from) {
        const char quote = text.at(from);
        if (quote != '"' && quote != '\'') {
            return from + 1;
        }
        std::size_t end = from + 1;
        while (end < count && text.at(end) != quote) {
            ++end;
        }
        return std::min(count, end + 1);
    };
    while (unit < count) {
        if (text.at(unit) != '<') {
            ++unit;
        } else if (text.startsWith(unit, "<!--")) {
            unit = readComment(text, unit);
        } else if (text.startsWith(unit, "<![CDATA[")) {
            unit = past(unit, "]]>");
        } else if (text.startsWith(unit, "<?")) {
            unit = past(unit, "?>");
        } else if (text.startsWith(unit, "<!")) {
            // A declaration, a DOCTYPE's internal subset with comments of its own among them.
            std::size_t depth = 0;
            for (++unit; unit < count && (depth > 0 || text.at(unit) != '>');) {
                if (text.startsWith(unit, "<!--")) {
                    unit = readComment(text, unit);
                } else if (text.startsWith(unit, "<?")) {
                    unit = past(unit, "?>");
                } else {
                    depth += text.at(unit) == '[' ? 1 : 0;
                    depth -= text.at(unit) == ']' && depth > 0 ? 1 : 0;
                    unit = quoted(unit);
                }
            }
            ++unit;
        } else {
            // A tag, to its ">" outside the quoted values.
            for (++unit; unit < count && text.at(unit) != '>';) {
                unit = quoted(unit);
            }
            ++unit;
        }
    }
    return bytes;
}

// Expat's verdict on the bytes as the game reads its comments, on its own and not the plugin's
// check, so that the two can disagree: "" for a well-formed document, else its words, line and
// column (from 1).
std::string xmlFault(const std::string& original) {
    if (original.size() > INT_MAX) {
        return "too large to parse";
    }
    const std::string content = asTheGameReadsComments(original);
    const XML_Parser parser = XML_ParserCreate(nullptr);
    if (parser == nullptr) {
        return XML_ErrorString(XML_ERROR_NO_MEMORY);
    }
    // The game reads nothing but the file itself.
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    std::string fault;
    if (XML_Parse(parser, content.data(), static_cast<int>(content.size()), XML_TRUE) !=
        XML_STATUS_OK) {
        fault = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                std::to_string(XML_GetCurrentLineNumber(parser)) + ", column " +
                std::to_string(XML_GetCurrentColumnNumber(parser) + 1);
    }
    XML_ParserFree(parser);
    return fault;
}

// The 32-bit FNV-1a hash: enough to tell which of a test's versions of a file the game read.
std::uint32_t fnv1a(const std::string& bytes) {
    std::uint32_t hash = 2166136261u;
    for (const char c : bytes) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash;
}

FileRead readGameFile(const std::string& path, Format format) {
    FileRead read;
    read.path = path;
    read.original = isGamePath(path);
    std::FILE* file =
        read.original ? _wfopen(originalFile(path).c_str(), L"rb") : std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return read;
    }
    read.found = true;
    std::string content;
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        content.append(chunk, got);
    }
    std::fclose(file);
    read.bytes = content.size();
    read.hash = fnv1a(content);
    std::string firstLine = content.substr(0, content.find('\n'));
    if (!firstLine.empty() && firstLine.back() == '\r') {
        firstLine.pop_back();
    }
    if (format == Format::xml) {
        read.fault = xmlFault(content);
    }
    read.loadable = !content.empty() && firstLine != "#broken" && read.fault.empty();
    return read;
}

FileRead readGameFile(const char* path, std::size_t size, Format format = Format::xml) {
    if (path == nullptr) {
        FileRead read;
        read.path = "(null)";
        return read;
    }
    return readGameFile(bufferText(path, size), format);
}

std::string outcome(const FileRead& read) {
    const std::string what = read.original ? "original " : "";
    if (!read.found) {
        return what + "missing";
    }
    std::string bytes = what + std::to_string(read.bytes) + " bytes";
    if (namingHashes) {
        char hash[24];
        std::snprintf(hash, sizeof hash, " [fnv1a %08x]", static_cast<unsigned>(read.hash));
        bytes += hash;
    }
    return read.fault.empty() ? bytes : bytes + " (XML error: " + read.fault + ")";
}

std::string describe(const FileRead& read) {
    return quoted(read.path.c_str()) + ": " + outcome(read);
}

std::string textArgument(const char* text) {
    return text == nullptr ? "null" : quoted(text) + " " + whereIs(text);
}

std::string blockArgument(const float* block) {
    if (block == nullptr) {
        return "null";
    }
    char text[160];
    std::snprintf(text, sizeof text, "[%g, %g, %g, %g] %saligned 16", block[0], block[1], block[2],
                  block[3], reinterpret_cast<std::uintptr_t>(block) % 16 == 0 ? "" : "NOT ");
    return text;
}

std::string wideZeroArgument(std::uint64_t value) {
    std::string text = std::to_string(value);
    if ((value >> 32) != 0) {
        text += " (upper half non-zero)";
    }
    return text;
}

void record(const std::string& text) {
    recordLine("loader: " + text);
}

std::uint8_t result(const FileRead& read) {
    return read.loadable ? 1 : 0;
}

} // namespace

bool setLoaderActions(const std::vector<LoaderAction>& actions, std::string& error) {
    for (const LoaderAction& action : actions) {
        bool known = false;
        for (const char* name : loaderNames) {
            known = known || action.loader == name;
        }
        if (!known) {
            error = "no loader named " + action.loader;
            return false;
        }
    }
    loaderActions = actions;
    return true;
}

void nameLoaderHashes() {
    namingHashes = true;
}

void runLoaderActions(const char* loader) {
    keyPoint();
    for (const LoaderAction& action : loaderActions) {
        if (action.loader == loader) {
            performAction(action.action);
        }
    }
}

extern "C" {

std::uint8_t visualSettingsLoadImpl(void* object, const float* arguments, const char* buffer) {
    runLoaderActions("visualSettingsLoad");
    // The game's own text format, not XML.
    const FileRead read = readGameFile(buffer, pathBufferSize, Format::text);
    record("visualSettingsLoad(" + gameAddressName(object) + ", " + blockArgument(arguments) +
           ") reads " + describe(read) + " -> " + std::to_string(result(read)));
    return result(read);
}

std::uint8_t waterTuneLoadImpl(const char* buffer) {
    runLoaderActions("waterTuneLoad");
    const FileRead read = readGameFile(buffer, pathBufferSize);
    record("waterTuneLoad() reads " + describe(read) + " -> " + std::to_string(result(read)));
    return result(read);
}

void cloudsLoadImpl(std::int32_t mode, const char* buffer) {
    runLoaderActions("cloudsLoad");
    const FileRead read = readGameFile(buffer, pathBufferSize);
    record("cloudsLoad(" + std::to_string(mode) + ") reads " + describe(read));
}

void vfxLightningLoad(void* object, const char* path, const char* extension, void* context,
                      std::uint64_t zero) {
    runLoaderActions("vfxLightningLoad");
    const FileRead read = readGameFile(path, 1024);
    record("vfxLightningLoad(" + gameAddressName(object) + ", " + textArgument(path) + ", " +
           textArgument(extension) + ", " + gameAddressName(context) + ", " +
           wideZeroArgument(zero) + ") reads " + describe(read));
}

void weatherLoad(void* object, std::int32_t mode) {
    runLoaderActions("weatherLoad");
    // The game knows its weather entry by position, whatever path it holds now.
    const char* entry = weatherEntry();
    const std::string call =
        "weatherLoad(" + gameAddressName(object) + ", " + std::to_string(mode) + ") reads ";
    if (entry == nullptr) {
        record(call + "no weather entry");
        return;
    }
    record(call + describe(readGameFile(entry, dataFileEntrySize)));
}

// The table's address comes from the thunk; each record is read at the moment of the call.
void timecycleReloadImpl(void* object, std::int32_t mode, std::uint8_t* table) {
    record("timecycleReload(" + gameAddressName(object) + ", " + std::to_string(mode) + ")");
    runLoaderActions("timecycleReload");
    std::size_t untouched = 0;
    for (std::size_t i = 0; i < timecycleRecordCount; ++i) {
        const std::uint8_t* entry = table + i * timecycleRecordSize;
        if (std::memcmp(entry, originalTimecycleRecord(i), timecycleRecordSize) == 0) {
            ++untouched;
            continue;
        }
        const FileRead read =
            readGameFile(reinterpret_cast<const char*>(entry), timecyclePathEnd + 1);
        recordLine("loader:   " + describeTimecycleRecord(i, entry) + ": " + outcome(read));
    }
    recordLine("loader:   " + std::to_string(untouched) + " other timecycle records untouched");
}

std::uint8_t cloudKeyframesLoadImpl(void* object, const char* path, std::uint64_t zero) {
    runLoaderActions("cloudKeyframesLoad");
    const FileRead read = readGameFile(path, 1024);
    // The third argument is 32 bits wide; its register's upper half is not the caller's to set.
    record("cloudKeyframesLoad(" + gameAddressName(object) + ", " + textArgument(path) + ", " +
           std::to_string(static_cast<std::int32_t>(zero & 0xFFFFFFFFu)) + ") reads " +
           describe(read) + " -> " + std::to_string(result(read)));
    return result(read);
}

void lensFlareLoadImpl(void* object, const char* path0, const char* path1, const char* path2) {
    runLoaderActions("lensFlareLoad");
    std::string reads;
    for (const char* path : {path0, path1, path2}) {
        reads += (reads.empty() ? "" : ", ") + describe(readGameFile(path, pathBufferSize));
    }
    record("lensFlareLoad(" + gameAddressName(object) + ") reads " + reads);
}
}

void gameLoadsItsData() {
    recordLine("game: the game loads its data files itself, as a new session does");
    // Through the same entry points the plugin calls, with the game's own arguments. The loaders
    // that take their path as an argument are left out: the game hands them its own path, so
    // they never read the plugin's files.
    alignas(16) static const float arguments[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    visualSettingsLoad(&gameVisualSettingsObject, arguments);
    waterTuneLoad();
    cloudsLoad(0);
    weatherLoad(&gameWeatherObject, 0);
    timecycleReload(&gameTimecycleObject, 0);
    lensFlareLoad(&gameLensFlareObject);
}
