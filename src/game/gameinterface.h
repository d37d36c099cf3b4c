// What the plugin calls inside the running game and what it writes there. Everything is reached
// through addresses found at run time (game/addresses.h); nothing here is an address itself.
#pragma once

#include <cstddef>
#include <cstdint>

// The game's loaders, with the arguments the plugin passes. A std::uint8_t result is the game's
// 8-bit truth value: non-zero when the file was loaded. Each call has reloaded its settings when
// it returns, reading the path passed to it or the text in its buffer at the moment of the call.
using VisualSettingsLoadFunction = std::uint8_t (*)(void* object, const float* arguments);
using WaterTuneLoadFunction = std::uint8_t (*)();
using CloudsLoadFunction = void (*)(std::int32_t mode);
using VfxLightningLoadFunction = void (*)(void* object, const char* path, const char* extension,
                                          void* context, std::uint64_t zero);
using WeatherLoadFunction = void (*)(void* object, std::int32_t mode);
using TimecycleReloadFunction = void (*)(void* object, std::int32_t mode);
using CloudKeyframesLoadFunction = std::uint8_t (*)(void* object, const char* path,
                                                    std::int32_t zero);
using LensFlareLoadFunction = void (*)(void* object);

// Room the game's path buffers offer: the plugin writes its text and one zero byte, never more.
// game/datapaths.h checks at compile time that each text fits; the binding takes a buffer only
// when its whole room lies inside the game's image.
inline constexpr std::size_t visualSettingsPathRoom = 30;
inline constexpr std::size_t waterTunePathRoom = 25;
inline constexpr std::size_t cloudsPathRoom = 22;
inline constexpr std::size_t lensFlarePathRoom = 27;
inline constexpr std::size_t weatherPathRoom = 23;

// The game's list of data files: `entries` at offset 0, a signed 16-bit `count` at offset 8.
// Each entry is 168 bytes and starts with its zero-terminated path.
inline constexpr std::size_t dataFileListCountOffset = 8;
inline constexpr std::size_t dataFileEntrySize = 168;

// The game's table of the fifteen weather timecycles: 196-byte records, each starting with a
// 64-character path field and its terminating zero (bytes 0 to 64).
inline constexpr std::size_t timecycleFileCount = 15;
inline constexpr std::size_t timecycleFileEntrySize = 196;
inline constexpr std::size_t timecyclePathField = 64;
