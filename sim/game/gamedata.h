// The stand-in game's data as a plugin finds it through the planted code in image.S: the objects
// its loaders work on, their path buffers, the data-file list and the timecycle table. The names
// are C names because image.S refers to them by relative operands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/transcript_text.h"

// Something a loader works on. Each object is a distinct variable, so a plugin that hands a
// loader the wrong one is caught by address.
struct GameObject {
    std::uint8_t state[64];
};

inline constexpr std::size_t pathBufferSize = 64;
inline constexpr std::uint8_t pathFiller = 0xA5; // after a buffer's text and its zero

inline constexpr std::size_t dataFileEntrySize = 168;
inline constexpr std::size_t dataFileEntryCount = 6;

inline constexpr std::size_t timecycleRecordCount = 15;
inline constexpr std::size_t timecycleRecordSize = 196;
inline constexpr std::size_t timecyclePathEnd = 64; // path characters, then a zero at byte 64

// The game's list of data files: entries first, a signed 16-bit count at offset 8.
struct DataFileList {
    std::uint8_t* entries;
    std::int16_t count;
};

extern "C" {
extern GameObject gameVisualSettingsObject;
extern GameObject gameTimecycleObject;
extern GameObject gameVfxLightningObject;
extern GameObject gameVfxLightningContext;
extern GameObject gameWeatherObject;
extern GameObject gameCloudKeyframesObject;
extern GameObject gameLensFlareObject;
// The variable through which the game reaches its lightning object, and the object the game may
// put there later (a scenario's `replace-lightning-object`).
extern GameObject* gameVfxLightningObjectRef;
extern GameObject gameReplacedVfxLightningObject;

extern char gameVisualSettingsPath[pathBufferSize];
extern char gameWaterTunePath[pathBufferSize];
extern char gameCloudsPath[pathBufferSize];
extern char gameLensFlarePath0[pathBufferSize];
extern char gameLensFlarePath1[pathBufferSize];
extern char gameLensFlarePath2[pathBufferSize];

extern std::uint8_t gameTimecycleFiles[timecycleRecordCount * timecycleRecordSize];

// The variable the eighth signature leads to: the address of the list, or null.
extern DataFileList* gameDataFileListRef;
extern DataFileList gameDataFileList;
extern std::uint8_t gameDataFileEntries[dataFileEntryCount * dataFileEntrySize];

// Read by the cloud-keyframes loader's first instructions.
extern std::uint64_t gameCloudKeyframesDefaultMode;
extern GameObject* gameCloudKeyframesStore;

// The planted code of image.S. The thunks keep the loaders' own argument lists; the signatures
// are labels of byte regions.
std::uint8_t visualSettingsLoad(void* object, const float* arguments);
std::uint8_t waterTuneLoad();
void cloudsLoad(std::int32_t mode);
void vfxLightningLoad(void* object, const char* path, const char* extension, void* context,
                      std::uint64_t zero);
void weatherLoad(void* object, std::int32_t mode);
void timecycleReload(void* object, std::int32_t mode);
std::uint8_t cloudKeyframesLoad(void* object, const char* path, std::int32_t zero);
void lensFlareLoad(void* object);

extern const std::uint8_t gameSignature1[];
extern const std::uint8_t gameSignature2[];
extern const std::uint8_t gameSignature3[];
extern const std::uint8_t gameSignature4[];
extern const std::uint8_t gameSignature5[];
extern const std::uint8_t gameSignature6[];
extern const std::uint8_t gameSignature7[];
extern const std::uint8_t gameSignature8[];
}

// The game's own paths of its fifteen timecycles, in table order.
extern const char* const gameTimecyclePaths[timecycleRecordCount];

// Fills the buffers, the data-file list and the timecycle table with the game's texts and known
// filler. Once, at start, before the switches change anything.
void initGameData();

// Takes the weather entry out of the list: the entries after it move up, the count drops by one.
void dropWeatherEntry();
// The weather entry, or null once dropped.
char* weatherEntry();

// Keeps a copy of everything a plugin may write, as it stands when plugins load, so that the
// loaders and the end-of-run report can tell what changed.
void snapshotGameData();
const std::uint8_t* originalTimecycleRecord(std::size_t index);
const std::uint8_t* originalDataFileEntry(std::size_t index);
const char* originalPathBuffer(const char* buffer); // null for an address that is no buffer

// "timecycle N "<path>" [NOT ]zero-filled to byte 64, tail intact|CHANGED": how a record stands
// against its original.
std::string describeTimecycleRecord(std::size_t index, const std::uint8_t* record);

// The name of the game address `address`, or "unexpected 0x..." when it is none of them.
std::string gameAddressName(const void* address);
