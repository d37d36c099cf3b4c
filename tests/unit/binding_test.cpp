// Binding the game's signatures on a planted image: every operand leads where it was planted, and
// an operand leading outside the image, or one that cannot be read, makes its signature count as
// not found without a read through it. The image lies between no-access pages, so a read past its
// end crashes the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/addresses.h"
#include "game/datapaths.h"
#include "game/edition.h"
#include "game/gamememory.h"
#include "game/redirect.h"
#include "guarded_memory.h"

namespace {

constexpr std::size_t imageSize = 64 * 1024;
constexpr std::size_t codeSize = 32 * 1024; // code first, data after it

// Where each signature's match lies in the planted image.
constexpr std::size_t matchOffsets[] = {0x0100, 0x0400, 0x0500, 0x0600, 0x0700, 0x0800, 0x0900};
constexpr std::size_t dataFileListMatchOffset = 0x0A00;

// One relative operand of the address table: the displacement at `displacement` from its base (a
// signature's match, or the function another row found) names `target`, an offset in the image.
struct Operand {
    const char* field;
    std::size_t signature; // index, 0 to 6
    const char* base;      // null: the signature's match; else the row naming the function
    std::ptrdiff_t displacement;
    std::size_t target;
};

// Functions in the code part, everything else in the data part.
const Operand operands[] = {
    {"visualSettingsObject", 0, nullptr, 0x2C, 0x8000},
    {"visualSettingsLoad", 0, nullptr, 0x31, 0x1000},
    {"visualSettingsPath", 0, "visualSettingsLoad", 0x07, 0x8100},
    {"cloudsLoad", 0, nullptr, 0x120, 0x1400},
    {"cloudsPath", 0, "cloudsLoad", 0x2D, 0x8200},
    {"weatherLoad", 0, nullptr, 0xF3, 0x1800},
    {"weatherObject", 0, nullptr, 0xEC, 0x8300},
    {"timecycleReload", 0, nullptr, 0x10D, 0x2000},
    {"timecycleObject", 0, nullptr, 0x106, 0x8400},
    {"timecycleFiles", 0, "timecycleReload", 0x1C3, 0x9000},
    {"waterTuneLoad", 1, nullptr, 0x0C, 0x2400},
    {"waterTunePath", 1, "waterTuneLoad", 0x22, 0x8500},
    {"vfxLightningLoad", 2, nullptr, 0x28, 0x2800},
    {"vfxLightningObjectRef", 2, nullptr, 0x08, 0x8600},
    {"vfxLightningContext", 2, nullptr, 0x15, 0x8700},
    {"cloudKeyframesObject", 4, nullptr, 0x03, 0x8800},
    {"lensFlareLoad", 5, nullptr, 0x0D, 0x2C00},
    {"lensFlarePaths[0]", 5, "lensFlareLoad", 0x2B, 0x8900},
    {"lensFlarePaths[1]", 5, "lensFlareLoad", 0x63, 0x8A00},
    {"lensFlarePaths[2]", 5, "lensFlareLoad", 0x9B, 0x8B00},
    {"lensFlareObject", 6, nullptr, 0x03, 0x8C00},
};

const Operand& operandNamed(const std::string& field) {
    for (const Operand& operand : operands) {
        if (field == operand.field) {
            return operand;
        }
    }
    ADD_FAILURE() << "no operand " << field;
    return operands[0];
}

template <typename T> const void* address(T value) {
    return reinterpret_cast<const void*>(value);
}

// A field of the table by its name, as an address.
const void* fieldNamed(const GameAddresses& a, const std::string& field) {
    const struct {
        const char* name;
        const void* value;
    } fields[] = {
        {"visualSettingsLoad", address(a.visualSettingsLoad)},
        {"waterTuneLoad", address(a.waterTuneLoad)},
        {"cloudsLoad", address(a.cloudsLoad)},
        {"vfxLightningLoad", address(a.vfxLightningLoad)},
        {"weatherLoad", address(a.weatherLoad)},
        {"timecycleReload", address(a.timecycleReload)},
        {"cloudKeyframesLoad", address(a.cloudKeyframesLoad)},
        {"lensFlareLoad", address(a.lensFlareLoad)},
        {"visualSettingsObject", a.visualSettingsObject},
        {"timecycleFiles", a.timecycleFiles},
        {"timecycleObject", a.timecycleObject},
        {"vfxLightningObjectRef", a.vfxLightningObjectRef},
        {"vfxLightningContext", a.vfxLightningContext},
        {"weatherObject", a.weatherObject},
        {"cloudKeyframesObject", a.cloudKeyframesObject},
        {"lensFlareObject", a.lensFlareObject},
        {"visualSettingsPath", a.visualSettingsPath},
        {"waterTunePath", a.waterTunePath},
        {"cloudsPath", a.cloudsPath},
        {"weatherPath", a.weatherPath},
        {"lensFlarePaths[0]", a.lensFlarePaths[0]},
        {"lensFlarePaths[1]", a.lensFlarePaths[1]},
        {"lensFlarePaths[2]", a.lensFlarePaths[2]},
    };
    for (const auto& entry : fields) {
        if (field == entry.name) {
            return entry.value;
        }
    }
    ADD_FAILURE() << "no field " << field;
    return nullptr;
}

bool sameTable(const GameAddresses& a, const GameAddresses& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class PlantedImage : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(memory.valid());
        image = memory.first();
        std::memset(image, 0xCC, imageSize);
        const auto begin = reinterpret_cast<std::uintptr_t>(image);
        layout.image = {begin, begin + imageSize};
        layout.code = {{begin, begin + codeSize}};
        layout.readable = {{begin, begin + imageSize}};
        for (const Operand& operand : operands) {
            plant(baseOf(operand), operand.displacement, operand.displacement + 4,
                  image + operand.target);
        }
        plantDataFileList();
    }

    std::uint8_t* match(std::size_t signature) { return image + matchOffsets[signature]; }

    std::uint8_t* baseOf(const Operand& operand) {
        return operand.base == nullptr ? match(operand.signature)
                                       : image + operandNamed(operand.base).target;
    }

    // Makes the displacement at `base` + `displacement` name `target`.
    static void plant(std::uint8_t* base, std::ptrdiff_t displacement, std::ptrdiff_t end,
                      const void* target) {
        const auto value = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(target) -
                                                     reinterpret_cast<std::intptr_t>(base + end));
        std::memcpy(base + displacement, &value, sizeof value);
    }

    // The variable at 0xD000 holds the list, which lies outside the image as the game's heap
    // would; its second entry is the weather file's.
    void plantDataFileList() {
        entries.assign(3 * dataFileEntrySize, 0);
        std::strcpy(reinterpret_cast<char*>(&entries[0]), "common:/data/levels/gta5/zones.xml");
        setWeatherEntryPath("COMMON:/DATA/LEVELS/GTA5/WEATHER.XML");
        std::strcpy(reinterpret_cast<char*>(&entries[2 * dataFileEntrySize]), "other.xml");
        std::uint8_t* first = entries.data();
        std::memcpy(list, &first, sizeof first);
        const std::int16_t count = 3;
        std::memcpy(list + dataFileListCountOffset, &count, sizeof count);
        setListVariable(list);
        plant(image + dataFileListMatchOffset, 0x0B, 0x10, image + 0xD000);
    }

    void setListVariable(const std::uint8_t* value) {
        std::memcpy(image + 0xD000, &value, sizeof value);
    }

    void setWeatherEntryPath(const char* path) { std::strcpy(weatherEntry(), path); }

    char* weatherEntry() { return reinterpret_cast<char*>(&entries[dataFileEntrySize]); }

    bool bind(std::size_t signature, GameAddresses& a) {
        return bindSignature(signature, match(signature), image + dataFileListMatchOffset, layout,
                             a);
    }

    GuardedMemory memory{imageSize};
    std::uint8_t* image = nullptr;
    ImageLayout layout;
    std::vector<std::uint8_t> entries;
    alignas(8) std::uint8_t list[16] = {};
};

TEST_F(PlantedImage, EveryFieldIsWhereItsOperandLeads) {
    GameAddresses a{};
    for (std::size_t signature = 0; signature < 7; ++signature) {
        ASSERT_TRUE(bind(signature, a)) << "signature " << signature + 1;
    }
    for (const Operand& operand : operands) {
        EXPECT_EQ(fieldNamed(a, operand.field), image + operand.target) << operand.field;
    }
    // The fourth signature is the loader itself; the weather entry is found by its name.
    EXPECT_EQ(address(a.cloudKeyframesLoad), match(3));
    EXPECT_EQ(a.weatherPath, weatherEntry());
    EXPECT_TRUE(gameAddressesComplete(a));
}

// The table is complete only with every pointer set but the weather entry's, which the game's
// data-file list may lack: each slot nulled in turn, the names telling which field it is.
TEST_F(PlantedImage, CompleteOnlyWithEverySlotButTheWeatherEntrySet) {
    GameAddresses a{};
    for (std::size_t signature = 0; signature < 7; ++signature) {
        ASSERT_TRUE(bind(signature, a)) << "signature " << signature + 1;
    }
    ASSERT_TRUE(gameAddressesComplete(a));
    std::vector<std::string> fields = {"cloudKeyframesLoad", "weatherPath"};
    for (const Operand& operand : operands) {
        fields.push_back(operand.field);
    }
    constexpr std::size_t slots = sizeof(GameAddresses) / sizeof(void*);
    static_assert(slots * sizeof(void*) == sizeof(GameAddresses), "a table of pointers");
    ASSERT_EQ(fields.size(), slots);
    for (std::size_t slot = 0; slot < slots; ++slot) {
        GameAddresses nulled = a;
        std::memset(reinterpret_cast<unsigned char*>(&nulled) + slot * sizeof(void*), 0,
                    sizeof(void*));
        std::string field;
        for (const std::string& f : fields) {
            if (fieldNamed(nulled, f) == nullptr) {
                field = f;
            }
        }
        EXPECT_EQ(gameAddressesComplete(nulled), field == "weatherPath")
            << "slot " << slot << ", " << field;
    }
}

TEST_F(PlantedImage, AnOperandLeadingOutsideItsPlaceUnbindsItsSignatureOnly) {
    const std::uintptr_t begin = layout.image.begin;
    struct Case {
        const char* field;
        std::uintptr_t target;
    };
    const Case cases[] = {
        // Functions: below the image, at its end, in its data part.
        {"visualSettingsLoad", begin - 0x10},
        {"cloudsLoad", begin + imageSize},
        {"timecycleReload", begin + codeSize},
        {"lensFlareLoad", begin + 0x9000},
        {"waterTuneLoad", begin + imageSize + 0x1000},
        {"vfxLightningLoad", begin - 1},
        // Data: outside the image, or not all of it inside.
        {"visualSettingsObject", begin + imageSize},
        {"weatherObject", begin - 0x100},
        {"cloudsPath", begin + imageSize - cloudsPathRoom + 1},
        {"visualSettingsPath", begin - 1},
        {"timecycleFiles", begin + imageSize - timecycleFileEntrySize},
        {"vfxLightningObjectRef", begin + imageSize - 4},
        {"lensFlarePaths[2]", begin + imageSize},
        {"cloudKeyframesObject", begin + imageSize + 0x10},
        {"lensFlareObject", begin - 0x40},
        {"waterTunePath", begin + imageSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        SetUp();
        const Operand& operand = operandNamed(c.field);
        std::uint8_t* base = baseOf(operand);
        plant(base, operand.displacement, operand.displacement + 4,
              reinterpret_cast<const void*>(c.target));

        GameAddresses before{};
        before.cloudKeyframesLoad = reinterpret_cast<CloudKeyframesLoadFunction>(match(3));
        GameAddresses a = before;
        EXPECT_FALSE(bind(operand.signature, a));
        EXPECT_TRUE(sameTable(a, before)) << "a field was written";
        // The other signatures are not affected.
        for (std::size_t signature = 0; signature < 7; ++signature) {
            if (signature != operand.signature) {
                EXPECT_TRUE(bind(signature, a)) << "signature " << signature + 1;
            }
        }
    }
}

TEST_F(PlantedImage, ADisplacementThatCannotBeReadIsNotRead) {
    // The match lies so near the image's end that signature 1's later displacements lie past it,
    // on the no-access page: reading one would crash.
    std::uint8_t* late = memory.last(0x30);
    plant(late, 0x2C, 0x30, image + 0x8000);
    GameAddresses a{};
    EXPECT_FALSE(bindSignature(0, late, nullptr, layout, a));
    EXPECT_TRUE(sameTable(a, GameAddresses{}));

    // A page the layout does not count as readable: its displacement is not trusted either, even
    // where the chained base leads into it.
    const Operand& path = operandNamed("visualSettingsPath");
    const std::uintptr_t loader = layout.image.begin + operandNamed("visualSettingsLoad").target;
    layout.readable = {{layout.image.begin, loader}, {loader + 0x1000, layout.image.end}};
    EXPECT_FALSE(bind(path.signature, a));
    // Adjacent readable ranges, in any order, read as one.
    layout.readable = {{loader, layout.image.end}, {layout.image.begin, loader}};
    EXPECT_TRUE(bind(path.signature, a));
}

TEST_F(PlantedImage, WeatherEntryByTheGamesNameOrThePluginsOwnPath) {
    struct Case {
        const char* path;
        bool found;
    };
    const Case cases[] = {
        {"common:/data/levels/gta5/weather.xml", true},
        // What an earlier copy of the plugin in this process left behind.
        {weatherFile, true},
        {"glowmender/WEATHER.xml", true},
        {"Glowmender/weather.xml.bak", false},
        {"common:/data/levels/gta5/weather.xm", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        setWeatherEntryPath(c.path);
        EXPECT_EQ(findWeatherEntry(image + dataFileListMatchOffset, layout),
                  c.found ? weatherEntry() : nullptr);
        GameAddresses a{};
        ASSERT_TRUE(bind(0, a)); // the other fields of the signature are bound either way
        EXPECT_EQ(a.weatherPath, c.found ? weatherEntry() : nullptr);
    }
}

TEST_F(PlantedImage, NoWeatherEntryWithoutTheListOrItsVariableInTheImage) {
    EXPECT_EQ(findWeatherEntry(nullptr, layout), nullptr);
    // The variable holding the list must lie inside the image; the list itself need not.
    plant(image + dataFileListMatchOffset, 0x0B, 0x10, image + imageSize - 4);
    EXPECT_EQ(findWeatherEntry(image + dataFileListMatchOffset, layout), nullptr);
    plant(image + dataFileListMatchOffset, 0x0B, 0x10, image + 0xD000);
    setListVariable(nullptr);
    EXPECT_EQ(findWeatherEntry(image + dataFileListMatchOffset, layout), nullptr);
    GameAddresses a{};
    EXPECT_TRUE(bind(0, a));
    EXPECT_EQ(a.weatherPath, nullptr);
}

// Each buffer exactly its room, flush against a no-access page: a write past the room crashes.
TEST(Redirection, WritesEachTextIntoItsOwnRoomAndSkipsNullBuffers) {
    struct Buffer {
        std::size_t room;
        const char* text;
        GuardedMemory memory;
        char* bytes;
        Buffer(std::size_t r, const char* t) : room(r), text(t), memory(r) {
            bytes = reinterpret_cast<char*>(memory.last(room));
            std::memset(bytes, 0xA5, room);
        }
    };
    Buffer visual(visualSettingsPathRoom, "Glowmender/visualsettings.dat");
    Buffer water(waterTunePathRoom, "Glowmender/watertune.xml");
    Buffer clouds(cloudsPathRoom, "Glowmender/clouds.xml");
    Buffer flareM(lensFlarePathRoom, "Glowmender/lensflare_m.xml");
    Buffer flareF(lensFlarePathRoom, "Glowmender/lensflare_f.xml");
    Buffer flareT(lensFlarePathRoom, "Glowmender/lensflare_t.xml");
    Buffer weather(weatherPathRoom, "Glowmender/weather.xml");
    Buffer* all[] = {&visual, &water, &clouds, &flareM, &flareF, &flareT, &weather};

    GameAddresses a{};
    a.visualSettingsPath = visual.bytes;
    a.waterTunePath = water.bytes;
    a.cloudsPath = clouds.bytes;
    a.lensFlarePaths[0] = flareM.bytes;
    a.lensFlarePaths[1] = flareF.bytes;
    a.lensFlarePaths[2] = flareT.bytes;
    redirectDataPaths(a); // no weather entry: that buffer is left alone
    for (Buffer* buffer : all) {
        if (buffer == &weather) {
            EXPECT_EQ(static_cast<std::uint8_t>(buffer->bytes[0]), 0xA5);
        } else {
            EXPECT_STREQ(buffer->bytes, buffer->text);
        }
    }
    a.weatherPath = weather.bytes;
    redirectDataPaths(a);
    EXPECT_STREQ(weather.bytes, weather.text);
}

// The other edition is told by its main module's file name alone, in any case.
TEST(Binding, TheOtherEditionIsToldByItsFileName) {
    for (const char* path : {"C:\\Games\\GTA V Enhanced\\GTA5_Enhanced.exe", "gta5_enhanced.EXE",
                             "Z:/games/GTA5_Enhanced.exe"}) {
        EXPECT_TRUE(isEnhancedEdition(path)) << path;
    }
    for (const char* path : {"C:\\Games\\GTA V\\GTA5.exe", "GTA5_Enhanced.exe.bak",
                             "C:\\GTA5_Enhanced.exe\\GTA5.exe", "GTA5_Enhanced", ""}) {
        EXPECT_FALSE(isEnhancedEdition(path)) << path;
    }
}

} // namespace
