#include "gamedata.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

extern "C" {
GameObject gameVisualSettingsObject;
GameObject gameTimecycleObject;
GameObject gameVfxLightningObject;
GameObject gameVfxLightningContext;
GameObject gameWeatherObject;
GameObject gameCloudKeyframesObject;
GameObject gameLensFlareObject;
GameObject* gameVfxLightningObjectRef = &gameVfxLightningObject;
GameObject gameReplacedVfxLightningObject;

char gameVisualSettingsPath[pathBufferSize];
char gameWaterTunePath[pathBufferSize];
char gameCloudsPath[pathBufferSize];
char gameLensFlarePath0[pathBufferSize];
char gameLensFlarePath1[pathBufferSize];
char gameLensFlarePath2[pathBufferSize];

std::uint8_t gameTimecycleFiles[timecycleRecordCount * timecycleRecordSize];

DataFileList gameDataFileList;
DataFileList* gameDataFileListRef = &gameDataFileList;
std::uint8_t gameDataFileEntries[dataFileEntryCount * dataFileEntrySize];

std::uint64_t gameCloudKeyframesDefaultMode = 2;
GameObject* gameCloudKeyframesStore = &gameCloudKeyframesObject;
}

// The game's texts are the stand-in's own, like its signatures (gameimage.cpp), independent of the
// plugin's copies on purpose.
const char* const gameTimecyclePaths[timecycleRecordCount] = {
    "common:/data/timecycle/w_extrasunny.xml", "common:/data/timecycle/w_clear.xml",
    "common:/data/timecycle/w_clouds.xml",     "common:/data/timecycle/w_smog.xml",
    "common:/data/timecycle/w_foggy.xml",      "common:/data/timecycle/w_overcast.xml",
    "common:/data/timecycle/w_rain.xml",       "common:/data/timecycle/w_thunder.xml",
    "common:/data/timecycle/w_clearing.xml",   "common:/data/timecycle/w_neutral.xml",
    "common:/data/timecycle/w_snow.xml",       "common:/data/timecycle/w_blizzard.xml",
    "common:/data/timecycle/w_snowlight.xml",  "common:/data/timecycle/w_xmas.xml",
    "common:/data/timecycle/w_halloween.xml",
};

namespace {

// Each longer than the plugin's own text for the buffer, so that what survives of it shows.
const struct {
    char* buffer;
    const char* text;
} pathBuffers[] = {
    {gameVisualSettingsPath, "platform:/data/visualsettings.dat"},
    {gameWaterTunePath, "common:/data/levels/gta5/watertune.xml"},
    {gameCloudsPath, "common:/data/levels/gta5/clouds.xml"},
    {gameLensFlarePath0, "common:/data/effects/lensflare_m.xml"},
    {gameLensFlarePath1, "common:/data/effects/lensflare_f.xml"},
    {gameLensFlarePath2, "common:/data/effects/lensflare_t.xml"},
};
constexpr std::size_t pathBufferCount = sizeof pathBuffers / sizeof pathBuffers[0];

// The weather entry in a letter case of its own, behind entries that differ from its name only
// by a missing or an extra tail.
const char* const dataFilePaths[dataFileEntryCount] = {
    "platform:/data/levels/gta5/zones.xml", "common:/data/levels/gta5/weather.xml.bak",
    "common:/data/levels/gta5/weather.xm",  "COMMON:/DATA/LEVELS/GTA5/Weather.xml",
    "common:/data/levels/gta5/traffic.xml", "common:/data/levels/gta5/ambient.xml",
};
constexpr int initialWeatherIndex = 3;
int weatherIndex = initialWeatherIndex;

std::uint8_t savedTimecycleFiles[sizeof gameTimecycleFiles];
std::uint8_t savedDataFileEntries[sizeof gameDataFileEntries];
char savedPathBuffers[pathBufferCount][pathBufferSize];

// Text, its zero, then filler to the end of the field.
void fillText(std::uint8_t* field, std::size_t size, const char* text) {
    std::memset(field, pathFiller, size);
    std::memcpy(field, text, std::strlen(text) + 1);
}

// Consecutive byte values, so that no run of them can form an instruction a signature names.
void fillTimecycleTail(std::uint8_t* record, std::size_t index) {
    for (std::size_t i = timecyclePathEnd + 1; i < timecycleRecordSize; ++i) {
        record[i] = static_cast<std::uint8_t>(index * 37 + i);
    }
}

} // namespace

void initGameData() {
    for (const auto& path : pathBuffers) {
        fillText(reinterpret_cast<std::uint8_t*>(path.buffer), pathBufferSize, path.text);
    }
    for (std::size_t i = 0; i < timecycleRecordCount; ++i) {
        std::uint8_t* record = gameTimecycleFiles + i * timecycleRecordSize;
        // The game left bytes of its own behind each path's zero, so a record that the plugin
        // rewrites, even with the game's own path, can be told from one it never touched.
        fillText(record, timecyclePathEnd, gameTimecyclePaths[i]);
        record[timecyclePathEnd] = 0;
        fillTimecycleTail(record, i);
    }
    for (std::size_t i = 0; i < dataFileEntryCount; ++i) {
        fillText(gameDataFileEntries + i * dataFileEntrySize, dataFileEntrySize, dataFilePaths[i]);
    }
    gameDataFileList.entries = gameDataFileEntries;
    gameDataFileList.count = static_cast<std::int16_t>(dataFileEntryCount);
    weatherIndex = initialWeatherIndex;
}

void dropWeatherEntry() {
    if (weatherIndex < 0) {
        return;
    }
    std::uint8_t* entry = gameDataFileEntries + weatherIndex * dataFileEntrySize;
    std::uint8_t* end = gameDataFileEntries + sizeof gameDataFileEntries;
    std::memmove(entry, entry + dataFileEntrySize, end - entry - dataFileEntrySize);
    std::memset(end - dataFileEntrySize, 0, dataFileEntrySize);
    gameDataFileList.count = static_cast<std::int16_t>(dataFileEntryCount - 1);
    weatherIndex = -1;
}

char* weatherEntry() {
    if (weatherIndex < 0) {
        return nullptr;
    }
    return reinterpret_cast<char*>(gameDataFileEntries + weatherIndex * dataFileEntrySize);
}

void snapshotGameData() {
    std::memcpy(savedTimecycleFiles, gameTimecycleFiles, sizeof savedTimecycleFiles);
    std::memcpy(savedDataFileEntries, gameDataFileEntries, sizeof savedDataFileEntries);
    for (std::size_t i = 0; i < pathBufferCount; ++i) {
        std::memcpy(savedPathBuffers[i], pathBuffers[i].buffer, pathBufferSize);
    }
}

const std::uint8_t* originalTimecycleRecord(std::size_t index) {
    return savedTimecycleFiles + index * timecycleRecordSize;
}

const std::uint8_t* originalDataFileEntry(std::size_t index) {
    return savedDataFileEntries + index * dataFileEntrySize;
}

const char* originalPathBuffer(const char* buffer) {
    for (std::size_t i = 0; i < pathBufferCount; ++i) {
        if (pathBuffers[i].buffer == buffer) {
            return savedPathBuffers[i];
        }
    }
    return nullptr;
}

std::string describeTimecycleRecord(std::size_t index, const std::uint8_t* record) {
    const char* path = reinterpret_cast<const char*>(record);
    const std::size_t length = strnlen(path, timecyclePathEnd + 1);
    bool zeroFilled = true;
    for (std::size_t i = length; i <= timecyclePathEnd; ++i) {
        zeroFilled = zeroFilled && record[i] == 0;
    }
    const std::uint8_t* original = originalTimecycleRecord(index);
    const bool tailIntact =
        std::memcmp(record + timecyclePathEnd + 1, original + timecyclePathEnd + 1,
                    timecycleRecordSize - timecyclePathEnd - 1) == 0;
    return "timecycle " + std::to_string(index) + " " + quoted(std::string(path, length).c_str()) +
           (zeroFilled ? " " : " NOT ") + "zero-filled to byte 64, tail " +
           (tailIntact ? "intact" : "CHANGED");
}

std::string gameAddressName(const void* address) {
    const struct {
        const void* address;
        const char* name;
    } names[] = {
        {&gameVisualSettingsObject, "visualSettingsObject"},
        {&gameTimecycleObject, "timecycleObject"},
        {&gameVfxLightningObject, "vfxLightningObject"},
        {&gameReplacedVfxLightningObject, "replacedVfxLightningObject"},
        {&gameVfxLightningContext, "vfxLightningContext"},
        {&gameWeatherObject, "weatherObject"},
        {&gameCloudKeyframesObject, "cloudKeyframesObject"},
        {&gameLensFlareObject, "lensFlareObject"},
        {&gameVfxLightningObjectRef, "vfxLightningObjectRef"},
        {gameTimecycleFiles, "timecycleFiles"},
        {gameVisualSettingsPath, "visualSettingsPath"},
        {gameWaterTunePath, "waterTunePath"},
        {gameCloudsPath, "cloudsPath"},
        {gameLensFlarePath0, "lensFlarePath0"},
        {gameLensFlarePath1, "lensFlarePath1"},
        {gameLensFlarePath2, "lensFlarePath2"},
        {&gameDataFileList, "dataFileList"},
        {&gameDataFileListRef, "dataFileListRef"},
    };
    for (const auto& entry : names) {
        if (entry.address == address) {
            return entry.name;
        }
    }
    char text[40];
    std::snprintf(text, sizeof text, "unexpected 0x%llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
    return text;
}
