// The game addresses the plugin works with, found once at start-up by byte signatures searched in
// the game's main module. Written only by resolveGameAddresses, from the script context, before
// the script loop starts; only read afterwards, in the same context.
#pragma once

#include <cstdint>

#include "game/gameinterface.h"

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

// Searches the seven signatures in order and fills gameAddresses. On a missing signature it logs
// "Unable to find address #N. Aborting..." and parks the script with the longest wait; should
// the wait ever end it goes on with the next signature. Script context only.
void resolveGameAddresses();

// True when every signature-derived field is set (weatherPath may be null): the state in which
// the redirection and the reload pass may use the table.
bool gameAddressesComplete(const GameAddresses& addresses);

// The entry of the game's data-file list whose path equals `name`, ignoring the case of A to Z;
// null when the list or the entry is not found. The list and its count are cached at the first
// lookup that finds the list.
char* findDataFileEntry(const char* name);
