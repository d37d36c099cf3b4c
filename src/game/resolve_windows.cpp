#include "game/resolve.h"

#include <windows.h>

#include "game/image.h"
#include "game/pattern.h"
#include "log/log.h"

namespace {

constexpr const char* missingSignatureErrors[] = {
    "Unable to find address #1. Aborting...", "Unable to find address #2. Aborting...",
    "Unable to find address #3. Aborting...", "Unable to find address #4. Aborting...",
    "Unable to find address #5. Aborting...", "Unable to find address #6. Aborting...",
    "Unable to find address #7. Aborting...",
};
static_assert(sizeof missingSignatureErrors / sizeof missingSignatureErrors[0] ==
              gameSignatureCount);

constexpr std::size_t lensFlareSignature = 5;

bool readableProtection(DWORD protection) {
    if ((protection & (PAGE_GUARD | PAGE_NOACCESS)) != 0) {
        return false;
    }
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return (protection & readable) != 0;
}

MemoryRange clipped(MemoryRange range, const MemoryRange& image) {
    range.begin = range.begin < image.begin ? image.begin : range.begin;
    range.end = range.end > image.end ? image.end : range.end;
    return range;
}

// The committed, readable pages of the image, as Windows describes them now.
void addReadableRegions(ImageLayout& layout) {
    for (std::uintptr_t at = layout.image.begin; at < layout.image.end;) {
        MEMORY_BASIC_INFORMATION region{};
        if (VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof region) == 0) {
            return;
        }
        const auto begin = reinterpret_cast<std::uintptr_t>(region.BaseAddress);
        const MemoryRange range = clipped({begin, begin + region.RegionSize}, layout.image);
        if (region.State == MEM_COMMIT && readableProtection(region.Protect)) {
            layout.readable.push_back(range);
        }
        if (range.end <= at) {
            return;
        }
        at = range.end;
    }
}

// The executable sections, from the section table of the image's own PE headers.
void addCodeSections(ImageLayout& layout) {
    const auto* base = reinterpret_cast<const std::uint8_t*>(layout.image.begin);
    if (!readableInImage(layout, base, sizeof(IMAGE_DOS_HEADER))) {
        return;
    }
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const std::uint8_t* headers = base + dos->e_lfanew;
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 0 ||
        !readableInImage(layout, headers, sizeof(IMAGE_NT_HEADERS64))) {
        return;
    }
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(headers);
    const auto* sections = IMAGE_FIRST_SECTION(nt);
    const std::size_t count = nt->FileHeader.NumberOfSections;
    if (nt->Signature != IMAGE_NT_SIGNATURE ||
        !readableInImage(layout, sections, count * sizeof(IMAGE_SECTION_HEADER))) {
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if ((sections[i].Characteristics & IMAGE_SCN_MEM_EXECUTE) != 0) {
            const std::uintptr_t begin = layout.image.begin + sections[i].VirtualAddress;
            layout.code.push_back(
                clipped({begin, begin + sections[i].Misc.VirtualSize}, layout.image));
        }
    }
}

} // namespace

GameImageScan scanGameImage() {
    GameImageScan scan{};
    const ModuleImage image = moduleImage(GetModuleHandleA(nullptr));
    const auto begin = reinterpret_cast<std::uintptr_t>(image.base);
    scan.layout.image = {begin, begin + image.size};
    addReadableRegions(scan.layout);
    addCodeSections(scan.layout);

    // All eight signatures in one pass over the image, so it is read from memory once; the results
    // are then taken in the signatures' order, as if each were searched on its own.
    const char* batch[gameSignatureCount + 1];
    const std::uint8_t* matches[gameSignatureCount + 1] = {};
    for (std::size_t i = 0; i < gameSignatureCount; ++i) {
        batch[i] = gameSignatures[i];
    }
    batch[gameSignatureCount] = dataFileListSignature;
    // Only the readable pages: a no-access or guard page would stop the game at the first touch.
    // Neighbouring ranges are joined, so that a signature may run on from one section into the
    // next as it does in a wholly readable image.
    std::vector<MemoryRegion> regions;
    for (const MemoryRange& r : scan.layout.readable) {
        if (!regions.empty() &&
            reinterpret_cast<std::uintptr_t>(regions.back().base) + regions.back().size ==
                r.begin) {
            regions.back().size += r.end - r.begin;
        } else {
            regions.push_back({reinterpret_cast<const std::uint8_t*>(r.begin), r.end - r.begin});
        }
    }
    scanRegionsForPatterns(regions.data(), regions.size(), batch, gameSignatureCount + 1, matches);
    for (std::size_t i = 0; i < gameSignatureCount; ++i) {
        scan.matches[i] = matches[i];
    }
    scan.dataFileListMatch = matches[gameSignatureCount];
    return scan;
}

std::size_t resolveGameAddresses(const GameImageScan& scan, std::size_t first) {
    for (std::size_t i = first; i < gameSignatureCount; ++i) {
        if (scan.matches[i] == nullptr || !bindSignature(i, scan.matches[i], scan.dataFileListMatch,
                                                         scan.layout, gameAddresses)) {
            logError("%s", missingSignatureErrors[i]);
            return i;
        }
        if (i == lensFlareSignature) {
            const GameAddresses& a = gameAddresses;
            logDebug("%llX\n%llX, %llX, %llX\n",
                     reinterpret_cast<unsigned long long>(a.lensFlareLoad),
                     reinterpret_cast<unsigned long long>(a.lensFlarePaths[0]),
                     reinterpret_cast<unsigned long long>(a.lensFlarePaths[1]),
                     reinterpret_cast<unsigned long long>(a.lensFlarePaths[2]));
        }
    }
    return gameSignatureCount;
}
