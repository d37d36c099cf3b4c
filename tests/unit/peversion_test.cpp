// The version resource reader on program images built here, byte by byte, as the PE format lays
// them out: its answers, and that no cut or spoilt image makes it read outside the bytes (these
// tests run under AddressSanitizer natively). The Windows tests hold it against the system's
// version functions on the real built files.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "check/peversion.h"

namespace {

using Bytes = std::string;

void put(Bytes& bytes, std::size_t offset, std::uint32_t value, std::size_t size) {
    if (bytes.size() < offset + size) {
        bytes.resize(offset + size, '\0');
    }
    for (std::size_t i = 0; i < size; ++i) {
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void pad(Bytes& bytes) {
    bytes.resize((bytes.size() + 3) & ~std::size_t{3}, '\0');
}

Bytes utf16(const std::string& ascii) {
    Bytes text;
    for (char c : ascii) {
        text += c;
        text += '\0';
    }
    return text + std::string(2, '\0');
}

// One block of a version resource: length, value length, type, key, value, then its children,
// each at a 32-bit boundary.
Bytes block(const std::string& key, const Bytes& value, std::uint32_t valueLength,
            std::uint32_t type, const std::vector<Bytes>& children = {}) {
    Bytes bytes(6, '\0');
    bytes += utf16(key);
    pad(bytes);
    bytes += value;
    for (const Bytes& child : children) {
        pad(bytes);
        bytes += child;
    }
    put(bytes, 0, static_cast<std::uint32_t>(bytes.size()), 2);
    put(bytes, 2, valueLength, 2);
    put(bytes, 4, type, 2);
    return bytes;
}

Bytes text(const std::string& key, const std::string& value) {
    return block(key, utf16(value), static_cast<std::uint32_t>(value.size() + 1), 1);
}

Bytes versionResource(const std::vector<Bytes>& strings) {
    Bytes fixed(52, '\0');
    put(fixed, 0, 0xFEEF04BD, 4);
    Bytes translation;
    put(translation, 0, 0x04B00409, 4);
    return block("VS_VERSION_INFO", fixed, 52, 0,
                 {block("StringFileInfo", {}, 0, 1, {block("040904B0", {}, 0, 1, strings)}),
                  block("VarFileInfo", {}, 0, 1, {block("Translation", translation, 4, 0)})});
}

struct Image {
    bool pe32Plus = true;
    std::uint32_t versionId = 1; // the name of the version resource
    bool otherTypeFirst = false; // a named resource type listed before the version's
};

// A program image with one section, ".rsrc", holding `resource` as its version resource. The
// section's bytes lie at 0x200 in the file and at RVA 0x1000 in memory.
Bytes programImage(const Bytes& resource, const Image& image = {}) {
    Bytes bytes = "MZ";
    put(bytes, 0x3C, 0x40, 4);
    bytes.resize(0x40);
    bytes += std::string("PE\0\0", 4);
    const std::uint32_t optionalSize = image.pe32Plus ? 240 : 224;
    put(bytes, 0x44, image.pe32Plus ? 0x8664 : 0x14C, 2);
    put(bytes, 0x46, 1, 2); // one section
    put(bytes, 0x54, optionalSize, 2);
    const std::size_t optional = 0x58;
    put(bytes, optional, image.pe32Plus ? 0x20B : 0x10B, 2);
    const std::size_t directories = optional + (image.pe32Plus ? 112 : 96);
    put(bytes, directories - 4, 16, 4);
    put(bytes, directories + 16, 0x1000, 4); // the resource directory

    // The resource tree: type, name, language, then the data entry and the data.
    Bytes tree;
    std::size_t at = 0;
    const std::uint32_t highBit = 0x80000000u;
    put(tree, at + 12, image.otherTypeFirst ? 1 : 0, 2);
    put(tree, at + 14, 1, 2);
    at += 16;
    if (image.otherTypeFirst) {
        put(tree, at, highBit | 0x200, 4); // a name somewhere: never read
        put(tree, at + 4, highBit | 0x100, 4);
        at += 8;
    }
    const std::size_t names = 0x40;
    put(tree, at, 16, 4);
    put(tree, at + 4, highBit | static_cast<std::uint32_t>(names), 4);
    put(tree, names + 14, 1, 2);
    put(tree, names + 16, image.versionId, 4);
    put(tree, names + 20, highBit | 0x60, 4);
    put(tree, 0x60 + 14, 1, 2);
    put(tree, 0x60 + 16, 0x409, 4);
    put(tree, 0x60 + 20, 0x80, 4);
    put(tree, 0x80, 0x1000 + 0x90, 4);
    put(tree, 0x84, static_cast<std::uint32_t>(resource.size()), 4);
    tree.resize(0x90, '\0');
    tree += resource;

    const std::size_t section = optional + optionalSize;
    bytes.resize(section);
    bytes += std::string(".rsrc\0\0\0", 8);
    put(bytes, section + 8, static_cast<std::uint32_t>(tree.size()), 4);
    put(bytes, section + 12, 0x1000, 4);
    put(bytes, section + 16, static_cast<std::uint32_t>(tree.size()), 4);
    put(bytes, section + 20, 0x200, 4);
    bytes.resize(0x200, '\0');
    return bytes + tree;
}

const std::vector<Bytes> pluginStrings = {
    text("FileDescription", "Glowmender: reloads"),
    text("ProductName", "Glowmender"),
    text("ProductVersion", "1.2.3"),
};

std::vector<std::pair<std::string, std::string>> pluginValues() {
    return {{"FileDescription", "Glowmender: reloads"},
            {"ProductName", "Glowmender"},
            {"ProductVersion", "1.2.3"}};
}

TEST(PeVersion, ReadsTheFirstStringTableOfEitherImageKind) {
    for (const bool pe32Plus : {true, false}) {
        for (const std::uint32_t id : {1u, 7u}) {
            const Image image{pe32Plus, id, id == 7};
            const auto strings =
                versionStringsOf(programImage(versionResource(pluginStrings), image));
            ASSERT_TRUE(strings.has_value()) << pe32Plus << " " << id;
            EXPECT_EQ(strings->values, pluginValues());
            EXPECT_TRUE(namesThePlugin(*strings));
            ASSERT_NE(strings->find("productversion"), nullptr);
            EXPECT_EQ(*strings->find("productversion"), "1.2.3");
            EXPECT_EQ(strings->find("CompanyName"), nullptr);
        }
    }
}

TEST(PeVersion, TellsThePluginByItsProductName) {
    const struct {
        std::vector<Bytes> strings;
        bool plugin;
    } cases[] = {
        {{text("ProductName", "GLOWMENDER")}, true},
        {{text("ProductName", "Glowmender stand-in game")}, false},
        {{text("FileDescription", "Glowmender"), text("InternalName", "Glowmender")}, false},
        {{text("ProductName", "")}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        const auto strings = versionStringsOf(programImage(versionResource(c.strings)));
        ASSERT_TRUE(strings.has_value());
        EXPECT_EQ(namesThePlugin(*strings), c.plugin);
    }
}

TEST(PeVersion, AnswersNoneForOtherFiles) {
    const Bytes plugin = programImage(versionResource(pluginStrings));
    Bytes noResource = plugin;
    put(noResource, 0x58 + 112 + 16, 0, 4);
    Bytes otherType = plugin;
    put(otherType, 0x200 + 16, 3, 4); // an icon, not a version
    Bytes otherRoot = plugin;
    otherRoot[0x200 + 0x90 + 6] = 'X'; // the root block's key
    for (const Bytes& bytes : {Bytes(), Bytes("MZ"), Bytes("not a program at all"),
                               Bytes("<clouds/>"), noResource, otherType, otherRoot}) {
        EXPECT_FALSE(versionStringsOf(bytes).has_value()) << bytes.size();
    }
}

TEST(PeVersion, ACutOrSpoiltImageIsReadInsideItsBytes) {
    const Bytes whole = programImage(versionResource(pluginStrings));
    // The version block ends the file: every shorter cut loses it. Each cut lies in a buffer of
    // exactly its size, so a read past it is a fault the sanitizer reports.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const std::vector<char> cut(whole.begin(),
                                    whole.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(versionStringsOf(std::string_view(cut.data(), cut.size())).has_value())
            << size;
    }
    // Every byte spoilt in turn, in each of the ways a number can mislead.
    for (std::size_t i = 0; i < whole.size(); ++i) {
        for (const char value : {'\xFF', '\x80', '\0', '\x01'}) {
            std::vector<char> spoilt(whole.begin(), whole.end());
            spoilt[i] = value;
            const auto strings = versionStringsOf(std::string_view(spoilt.data(), spoilt.size()));
            // Whatever it makes of them: each string is a block of six bytes at least.
            if (strings.has_value()) {
                EXPECT_LE(strings->values.size(), whole.size() / 6);
            }
        }
    }
}

} // namespace
