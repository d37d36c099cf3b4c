#include "game/addresses.h"

#include <windows.h>

#include "game/datapaths.h"
#include "game/gamememory.h"
#include "game/image.h"
#include "game/pattern.h"
#include "game/signatures.h"
#include "hook/scripthook.h"
#include "log/log.h"

GameAddresses gameAddresses;

namespace {

constexpr const char* missingSignatureErrors[] = {
    "Unable to find address #1. Aborting...", "Unable to find address #2. Aborting...",
    "Unable to find address #3. Aborting...", "Unable to find address #4. Aborting...",
    "Unable to find address #5. Aborting...", "Unable to find address #6. Aborting...",
    "Unable to find address #7. Aborting...",
};
static_assert(sizeof missingSignatureErrors / sizeof missingSignatureErrors[0] ==
              gameSignatureCount);

const std::uint8_t* cachedDataFileList;
std::int16_t cachedDataFileCount;

template <typename T> T target(const std::uint8_t* base, std::ptrdiff_t displacementOffset) {
    return reinterpret_cast<T>(relativeTarget(base, displacementOffset, displacementOffset + 4));
}

char* findDataFileEntryFrom(const std::uint8_t* listSignatureMatch, const char* name) {
    if (cachedDataFileList == nullptr) {
        if (listSignatureMatch == nullptr) {
            return nullptr;
        }
        // cmp qword ptr [rip+disp32], imm8: an immediate byte follows the displacement.
        const std::uint8_t* variable = relativeTarget(listSignatureMatch, 0x0B, 0x10);
        const std::uint8_t* list;
        std::memcpy(&list, variable, sizeof list);
        if (list == nullptr) {
            return nullptr;
        }
        cachedDataFileList = list;
        std::memcpy(&cachedDataFileCount, list + dataFileListCountOffset,
                    sizeof cachedDataFileCount);
    }
    return findNamedDataFileEntry(cachedDataFileList, cachedDataFileCount, name);
}

void bindSignature(std::size_t index, const std::uint8_t* m, const std::uint8_t* listMatch) {
    GameAddresses& a = gameAddresses;
    switch (index) {
    case 0:
        a.visualSettingsObject = target<void*>(m, 0x2C);
        a.visualSettingsLoad = target<VisualSettingsLoadFunction>(m, 0x31);
        a.visualSettingsPath =
            target<char*>(reinterpret_cast<const std::uint8_t*>(a.visualSettingsLoad), 0x07);
        a.cloudsLoad = target<CloudsLoadFunction>(m, 0x120);
        a.cloudsPath = target<char*>(reinterpret_cast<const std::uint8_t*>(a.cloudsLoad), 0x2D);
        a.weatherLoad = target<WeatherLoadFunction>(m, 0xF3);
        a.weatherObject = target<void*>(m, 0xEC);
        a.weatherPath = findDataFileEntryFrom(listMatch, gameWeatherFile);
        a.timecycleReload = target<TimecycleReloadFunction>(m, 0x10D);
        a.timecycleObject = target<void*>(m, 0x106);
        a.timecycleFiles =
            target<std::uint8_t*>(reinterpret_cast<const std::uint8_t*>(a.timecycleReload), 0x1C3);
        break;
    case 1:
        a.waterTuneLoad = target<WaterTuneLoadFunction>(m, 0x0C);
        a.waterTunePath =
            target<char*>(reinterpret_cast<const std::uint8_t*>(a.waterTuneLoad), 0x22);
        break;
    case 2:
        a.vfxLightningLoad = target<VfxLightningLoadFunction>(m, 0x28);
        a.vfxLightningObjectRef = target<void* const*>(m, 0x08);
        a.vfxLightningContext = target<void*>(m, 0x15);
        break;
    case 3:
        // The signature is the function's own first bytes.
        a.cloudKeyframesLoad =
            reinterpret_cast<CloudKeyframesLoadFunction>(const_cast<std::uint8_t*>(m));
        break;
    case 4:
        a.cloudKeyframesObject = target<void*>(m, 0x03);
        break;
    case 5: {
        a.lensFlareLoad = target<LensFlareLoadFunction>(m, 0x0D);
        const auto* load = reinterpret_cast<const std::uint8_t*>(a.lensFlareLoad);
        a.lensFlarePaths[0] = target<char*>(load, 0x2B);
        a.lensFlarePaths[1] = target<char*>(load, 0x63);
        a.lensFlarePaths[2] = target<char*>(load, 0x9B);
        logDebug("%llX\n%llX, %llX, %llX\n", reinterpret_cast<unsigned long long>(a.lensFlareLoad),
                 reinterpret_cast<unsigned long long>(a.lensFlarePaths[0]),
                 reinterpret_cast<unsigned long long>(a.lensFlarePaths[1]),
                 reinterpret_cast<unsigned long long>(a.lensFlarePaths[2]));
        break;
    }
    case 6:
        a.lensFlareObject = target<void*>(m, 0x03);
        break;
    default:
        break;
    }
}

} // namespace

char* findDataFileEntry(const char* name) {
    const std::uint8_t* match = nullptr;
    if (cachedDataFileList == nullptr) {
        match = findPattern(dataFileListSignature, GetModuleHandleA(nullptr));
    }
    return findDataFileEntryFrom(match, name);
}

void resolveGameAddresses() {
    // All eight signatures in one pass over the image, so it is read from memory once; the results
    // are then taken in the signatures' order, as if each were searched on its own.
    const char* batch[gameSignatureCount + 1];
    for (std::size_t i = 0; i < gameSignatureCount; ++i) {
        batch[i] = gameSignatures[i];
    }
    batch[gameSignatureCount] = dataFileListSignature;
    const std::uint8_t* matches[gameSignatureCount + 1] = {};
    const ModuleImage image = moduleImage(GetModuleHandleA(nullptr));
    scanForPatterns(image.base, image.size, batch, gameSignatureCount + 1, matches);

    for (std::size_t i = 0; i < gameSignatureCount; ++i) {
        if (matches[i] == nullptr) {
            logError(missingSignatureErrors[i]);
            scriptWait(scriptWaitForever);
            continue;
        }
        bindSignature(i, matches[i], matches[gameSignatureCount]);
    }
}

bool gameAddressesComplete(const GameAddresses& a) {
    return a.visualSettingsLoad && a.waterTuneLoad && a.cloudsLoad && a.vfxLightningLoad &&
           a.weatherLoad && a.timecycleReload && a.cloudKeyframesLoad && a.lensFlareLoad &&
           a.visualSettingsObject && a.timecycleFiles && a.timecycleObject &&
           a.vfxLightningObjectRef && a.vfxLightningContext && a.weatherObject &&
           a.cloudKeyframesObject && a.lensFlareObject && a.visualSettingsPath && a.waterTunePath &&
           a.cloudsPath && a.lensFlarePaths[0] && a.lensFlarePaths[1] && a.lensFlarePaths[2];
}
