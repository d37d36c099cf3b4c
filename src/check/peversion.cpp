#include "check/peversion.h"

#include <algorithm>
#include <cstdint>

#include "text/encoding.h"
#include "text/names.h"

namespace {

// Little-endian numbers at offsets inside `bytes`; one past the end makes the whole read fail,
// so that a cut or corrupt file is no version resource rather than a read outside it.
struct Reader {
    std::string_view bytes;
    bool ok = true;

    std::uint32_t number(std::size_t offset, std::size_t size) {
        if (offset > bytes.size() || bytes.size() - offset < size) {
            ok = false;
            return 0;
        }
        std::uint32_t value = 0;
        for (std::size_t i = size; i-- > 0;) {
            value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
        }
        return value;
    }
    std::uint32_t u16(std::size_t offset) { return number(offset, 2); }
    std::uint32_t u32(std::size_t offset) { return number(offset, 4); }
};

constexpr std::uint32_t versionType = 16; // RT_VERSION
constexpr std::uint32_t versionId = 1;    // VS_VERSION_INFO
constexpr std::uint32_t highBit = 0x80000000u;

struct Section {
    std::uint32_t address;  // its RVA
    std::uint32_t rawSize;  // bytes of it in the file
    std::uint32_t rawStart; // where they lie in the file
};

// The file's bytes from RVA `address` to the end of the section that holds it; empty when no
// section's bytes in the file hold it.
std::string_view fromAddress(std::string_view bytes, const std::vector<Section>& sections,
                             std::uint32_t address) {
    for (const Section& section : sections) {
        if (address >= section.address && address - section.address < section.rawSize &&
            section.rawStart <= bytes.size()) {
            const std::size_t start = section.rawStart + (address - section.address);
            const std::size_t end = std::min<std::size_t>(
                bytes.size(), std::size_t{section.rawStart} + section.rawSize);
            return start < end ? bytes.substr(start, end - start) : std::string_view();
        }
    }
    return {};
}

// One entry of a resource directory: its name or ID and where it leads.
struct ResourceEntry {
    std::uint32_t name;   // an ID, or with the high bit a name's offset
    std::uint32_t target; // with the high bit a subdirectory's offset, else a data entry's
};

std::vector<ResourceEntry> resourceEntries(Reader& tree, std::uint32_t directory) {
    const std::uint32_t named = tree.u16(directory + 12);
    const std::uint32_t ids = tree.u16(directory + 14);
    std::vector<ResourceEntry> entries;
    for (std::uint32_t i = 0; i < named + ids && tree.ok; ++i) {
        const std::size_t at = directory + 16 + std::size_t{i} * 8;
        const ResourceEntry entry{tree.u32(at), tree.u32(at + 4)};
        if (tree.ok) {
            entries.push_back(entry);
        }
    }
    return entries;
}

// The subdirectory that `entry` leads to, when it leads to one.
std::optional<std::uint32_t> subdirectory(const ResourceEntry* entry) {
    if (entry == nullptr || (entry->target & highBit) == 0) {
        return std::nullopt;
    }
    return entry->target & ~highBit;
}

// What the PE headers tell of where the resources lie: the sections, and the resource tree's
// RVA. None for a file that is no PE image, or one with no resources.
struct ResourcePlace {
    std::vector<Section> sections;
    std::uint32_t treeAddress = 0;
};

std::optional<ResourcePlace> resourcePlace(std::string_view bytes) {
    Reader file{bytes};
    if (bytes.substr(0, 2) != "MZ") {
        return std::nullopt;
    }
    const std::uint32_t header = file.u32(0x3C);
    if (!file.ok || header > bytes.size() ||
        bytes.substr(header, 4) != std::string_view("PE\0\0", 4)) {
        return std::nullopt;
    }
    const std::uint32_t sectionCount = file.u16(header + 6);
    const std::uint32_t optionalSize = file.u16(header + 20);
    const std::size_t optional = std::size_t{header} + 24;
    const std::uint32_t magic = file.u16(optional);
    // PE32 and PE32+ differ in where the data directories begin.
    const std::size_t directories = optional + (magic == 0x20B ? 112 : 96);
    if (!file.ok || (magic != 0x10B && magic != 0x20B) || file.u32(directories - 4) <= 2 ||
        directories + 24 > optional + optionalSize) {
        return std::nullopt;
    }
    ResourcePlace place;
    place.treeAddress = file.u32(directories + 16);
    for (std::uint32_t i = 0; i < sectionCount && file.ok; ++i) {
        const std::size_t at = optional + optionalSize + std::size_t{i} * 40;
        place.sections.push_back({file.u32(at + 12), file.u32(at + 16), file.u32(at + 20)});
    }
    if (!file.ok || place.treeAddress == 0) {
        return std::nullopt;
    }
    return place;
}

const ResourceEntry* entryWithId(const std::vector<ResourceEntry>& entries, std::uint32_t id) {
    for (const ResourceEntry& entry : entries) {
        if (entry.name == id) {
            return &entry;
        }
    }
    return nullptr;
}

// The bytes of the version resource: the first language of ID 1 (else of the first entry) of
// type RT_VERSION, as the system's lookup finds it for a file with one language.
std::string_view versionResource(std::string_view bytes) {
    const std::optional<ResourcePlace> place = resourcePlace(bytes);
    if (!place) {
        return {};
    }
    // Offsets inside the tree count from its root directory.
    Reader tree{fromAddress(bytes, place->sections, place->treeAddress)};
    const std::vector<ResourceEntry> types = resourceEntries(tree, 0);
    const auto names = subdirectory(entryWithId(types, versionType));
    if (!names) {
        return {};
    }
    const std::vector<ResourceEntry> ids = resourceEntries(tree, *names);
    const ResourceEntry* id = entryWithId(ids, versionId);
    const auto languages = subdirectory(id != nullptr ? id : ids.empty() ? nullptr : &ids[0]);
    if (!languages) {
        return {};
    }
    const std::vector<ResourceEntry> language = resourceEntries(tree, *languages);
    if (language.empty() || (language[0].target & highBit) != 0) {
        return {};
    }
    const std::uint32_t dataAddress = tree.u32(language[0].target);
    const std::uint32_t dataSize = tree.u32(language[0].target + 4);
    if (!tree.ok) {
        return {};
    }
    return fromAddress(bytes, place->sections, dataAddress).substr(0, dataSize);
}

constexpr std::size_t aligned(std::size_t offset) {
    return (offset + 3) & ~std::size_t{3};
}

// One block of a version resource: a length, a key, a value and blocks inside it, each of these
// at a 32-bit boundary from the resource's start.
struct Block {
    std::size_t end = 0;
    std::string key;
    std::string_view value; // the bytes from the value's start to the block's end
    std::uint32_t valueLength = 0;
    std::size_t children = 0;
};

std::optional<Block> blockAt(std::string_view resource, std::size_t offset) {
    Reader reader{resource};
    const std::uint32_t length = reader.u16(offset);
    const std::uint32_t valueLength = reader.u16(offset + 2);
    const std::uint32_t type = reader.u16(offset + 4);
    if (!reader.ok || length < 6 || offset + length > resource.size()) {
        return std::nullopt;
    }
    Block block;
    block.end = offset + length;
    block.valueLength = valueLength;
    std::size_t at = offset + 6;
    std::string key;
    while (at + 2 <= block.end && reader.u16(at) != 0) {
        key.append(resource.substr(at, 2));
        at += 2;
    }
    if (at + 2 > block.end) {
        return std::nullopt; // a key without its end
    }
    block.key = textAsUtf8("\xFF\xFE" + key);
    const std::size_t value = std::min(aligned(at + 2), block.end);
    block.value = resource.substr(value, block.end - value);
    // Text values count their length in characters, binary ones in bytes.
    const std::size_t valueBytes = type == 1 ? std::size_t{valueLength} * 2 : valueLength;
    block.children = std::min(aligned(value + valueBytes), block.end);
    return block;
}

std::vector<Block> childrenOf(std::string_view resource, const Block& parent) {
    std::vector<Block> children;
    for (std::size_t at = parent.children; at + 6 <= parent.end;) {
        const auto child = blockAt(resource, at);
        if (!child || child->end > parent.end) {
            break;
        }
        at = aligned(child->end);
        children.push_back(*child);
    }
    return children;
}

// A string value's text: up to its terminating zero, as the version functions answer it.
std::string textOf(const Block& string) {
    if (string.valueLength == 0) {
        return {};
    }
    std::string units;
    for (std::size_t at = 0; at + 2 <= string.value.size(); at += 2) {
        if (string.value[at] == 0 && string.value[at + 1] == 0) {
            break;
        }
        units.append(string.value.substr(at, 2));
    }
    return textAsUtf8("\xFF\xFE" + units);
}

} // namespace

const std::string* VersionStrings::find(std::string_view name) const {
    for (const auto& [key, value] : values) {
        if (sameName(key, name)) {
            return &value;
        }
    }
    return nullptr;
}

std::optional<VersionStrings> versionStringsOf(std::string_view bytes) {
    const std::string_view resource = versionResource(bytes);
    const auto root = blockAt(resource, 0);
    if (!root || root->key != "VS_VERSION_INFO") {
        return std::nullopt;
    }
    for (const Block& info : childrenOf(resource, *root)) {
        if (info.key != "StringFileInfo") {
            continue;
        }
        const std::vector<Block> tables = childrenOf(resource, info);
        if (tables.empty()) {
            continue;
        }
        VersionStrings strings;
        for (const Block& string : childrenOf(resource, tables[0])) {
            strings.values.emplace_back(string.key, textOf(string));
        }
        return strings;
    }
    return std::nullopt;
}

bool namesThePlugin(const VersionStrings& strings) {
    const std::string* product = strings.find("ProductName");
    return product != nullptr && sameName(*product, "Glowmender");
}
