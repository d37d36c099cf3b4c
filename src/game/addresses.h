// The game addresses the plugin works with, found once at start-up by byte signatures searched in
// the game's main module (game/resolve.h). Written only by the resolution, from the script
// context, before the script loop starts; only read afterwards, in the same context. Free of
// Windows: the binding of a signature is pointer arithmetic over the game's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/gameinterface.h"
#include "game/gamememory.h"

struct GameAddresses {
    // Game functions.
    VisualSettingsLoadFunction visualSettingsLoad;
    WaterTuneLoadFunction waterTuneLoad;
    CloudsLoadFunction cloudsLoad;
    VfxLightningLoadFunction vfxLightningLoad;
    WeatherLoadFunction weatherLoad;
    TimecycleReloadFunction timecycleReload;
    CloudKeyframesLoadFunction cloudKeyframesLoad;
    LensFlareLoadFunction lensFlareLoad;

    // Game objects and tables.
    void* visualSettingsObject;
    std::uint8_t* timecycleFiles; // first of the 15 timecycle records
    void* timecycleObject;
    void* const* vfxLightningObjectRef; // game variable holding the object; read at each call
    void* vfxLightningContext;
    void* weatherObject;
    void* cloudKeyframesObject;
    void* lensFlareObject;

    // Game path buffers, rewritten by redirectDataPaths.
    char* visualSettingsPath;
    char* waterTunePath;
    char* cloudsPath;
    char* weatherPath; // path of the weather entry of the data-file list; null when not found
    char* lensFlarePaths[3];
};

// All null at load.
extern GameAddresses gameAddresses;

// Sets the fields of signature `index` (0 to 6, in the order of game/signatures.h) found at
// `match`, following the relative operands at fixed distances from it. Every operand's
// displacement must be readable and every address derived from one must lie in the image (a
// function in an executable section, an object, table or buffer inside it), each checked before
// anything is read through it; otherwise the signature counts as not found: the answer is false
// and `addresses` is left as it was. Signature 0 also looks up the weather entry, through
// `dataFileListMatch`, the match of the data-file list's signature (null when it was not found).
bool bindSignature(std::size_t index, const std::uint8_t* match,
                   const std::uint8_t* dataFileListMatch, const ImageLayout& layout,
                   GameAddresses& addresses);

// The weather entry of the game's data-file list, reached through the match of the data-file
// list's signature: the entry whose path is the game's name of the weather file or, left by an
// earlier copy of the plugin in this process, the plugin's own weather path (either ignoring the
// case of A to Z). Null when the match, the list or the entry is not found. The list and its
// entries are pointers the game keeps and may lie anywhere; only the variable holding the list is
// checked to lie inside the image.
char* findWeatherEntry(const std::uint8_t* dataFileListMatch, const ImageLayout& layout);

// True when every signature-derived field is set (weatherPath may be null): the state in which
// the redirection and the reload pass may use the table.
bool gameAddressesComplete(const GameAddresses& addresses);
