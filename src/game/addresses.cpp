#include "game/addresses.h"

#include "game/datapaths.h"

GameAddresses gameAddresses;

namespace {

// Follows a signature's operands, each checked against the image before anything is read through
// it. After the first operand that fails, every later one answers null without reading, so a
// chained base that failed is never read from.
class Operands {
  public:
    explicit Operands(const ImageLayout& layout) : layout_(layout) {}

    // A call's rel32 operand or a rip-relative lea naming code: the displacement is the
    // instruction's last four bytes.
    template <typename Function>
    Function function(const void* base, std::ptrdiff_t displacementOffset) {
        const std::uint8_t* target =
            canFollow(base) ? checkedCodeTarget(layout_, bytes(base), displacementOffset,
                                                displacementOffset + 4)
                            : nullptr;
        allInImage_ = target != nullptr;
        return reinterpret_cast<Function>(const_cast<std::uint8_t*>(target));
    }

    // A rip-relative memory operand naming `size` bytes of data, counted likewise.
    template <typename Data>
    Data data(const void* base, std::ptrdiff_t displacementOffset, std::size_t size = 1) {
        const std::uint8_t* target =
            canFollow(base) ? checkedDataTarget(layout_, bytes(base), displacementOffset,
                                                displacementOffset + 4, size)
                            : nullptr;
        allInImage_ = target != nullptr;
        return reinterpret_cast<Data>(const_cast<std::uint8_t*>(target));
    }

    // Whether every operand followed so far could be read and led to its place in the image.
    bool allInImage() const { return allInImage_; }

  private:
    bool canFollow(const void* base) const { return allInImage_ && base != nullptr; }
    static const std::uint8_t* bytes(const void* address) {
        return static_cast<const std::uint8_t*>(address);
    }

    const ImageLayout& layout_;
    bool allInImage_ = true;
};

template <typename Function> const void* code(Function function) {
    return reinterpret_cast<const void*>(function);
}

constexpr std::size_t timecycleTableSize = timecycleFileCount * timecycleFileEntrySize;

} // namespace

char* findWeatherEntry(const std::uint8_t* dataFileListMatch, const ImageLayout& layout) {
    if (dataFileListMatch == nullptr) {
        return nullptr;
    }
    // +0x08 cmp qword ptr [rip+disp32], 0 compares the game's variable holding the list with
    // zero: an 8-bit immediate follows the displacement, so the instruction ends at +0x10.
    const std::uint8_t* variable =
        checkedDataTarget(layout, dataFileListMatch, 0x0B, 0x10, sizeof(void*));
    if (variable == nullptr) {
        return nullptr;
    }
    const std::uint8_t* list;
    std::memcpy(&list, variable, sizeof list);
    if (list == nullptr) {
        return nullptr;
    }
    std::int16_t count;
    std::memcpy(&count, list + dataFileListCountOffset, sizeof count);
    char* entry = findNamedDataFileEntry(list, count, gameWeatherFile);
    return entry != nullptr ? entry : findNamedDataFileEntry(list, count, weatherFile);
}

bool bindSignature(std::size_t index, const std::uint8_t* m, const std::uint8_t* dataFileListMatch,
                   const ImageLayout& layout, GameAddresses& addresses) {
    // Offsets name the displacement of an instruction at a fixed distance from the match, or from
    // a function just found; each instruction ends four bytes after its displacement starts.
    GameAddresses a = addresses;
    Operands op(layout);
    switch (index) {
    case 0:
        // +0x29 a rip-relative lea of visualSettingsObject; +0x30 call visualSettingsLoad.
        a.visualSettingsObject = op.data<void*>(m, 0x2C);
        a.visualSettingsLoad = op.function<VisualSettingsLoadFunction>(m, 0x31);
        // Inside the loader, +0x04 a rip-relative lea of visualSettingsPath.
        a.visualSettingsPath =
            op.data<char*>(code(a.visualSettingsLoad), 0x07, visualSettingsPathRoom);
        // +0x11F call cloudsLoad; inside it, +0x2A a rip-relative lea of cloudsPath.
        a.cloudsLoad = op.function<CloudsLoadFunction>(m, 0x120);
        a.cloudsPath = op.data<char*>(code(a.cloudsLoad), 0x2D, cloudsPathRoom);
        // +0xF2 call weatherLoad, after +0xE9 a rip-relative lea of weatherObject.
        a.weatherLoad = op.function<WeatherLoadFunction>(m, 0xF3);
        a.weatherObject = op.data<void*>(m, 0xEC);
        a.weatherPath = op.allInImage() ? findWeatherEntry(dataFileListMatch, layout) : nullptr;
        // +0x10C call timecycleReload, after +0x103 a rip-relative lea of timecycleObject;
        // inside the reload, +0x1C0 a rip-relative lea of timecycleFiles.
        a.timecycleReload = op.function<TimecycleReloadFunction>(m, 0x10D);
        a.timecycleObject = op.data<void*>(m, 0x106);
        a.timecycleFiles =
            op.data<std::uint8_t*>(code(a.timecycleReload), 0x1C3, timecycleTableSize);
        break;
    case 1:
        // +0x0B call waterTuneLoad; inside it, +0x1F a rip-relative lea of waterTunePath.
        a.waterTuneLoad = op.function<WaterTuneLoadFunction>(m, 0x0C);
        a.waterTunePath = op.data<char*>(code(a.waterTuneLoad), 0x22, waterTunePathRoom);
        break;
    case 2:
        // +0x27 call vfxLightningLoad; +0x05 mov rcx, [rip+disp32] loads the object from
        // vfxLightningObjectRef, the variable holding it; +0x12 a rip-relative lea of
        // vfxLightningContext.
        a.vfxLightningLoad = op.function<VfxLightningLoadFunction>(m, 0x28);
        a.vfxLightningObjectRef = op.data<void* const*>(m, 0x08, sizeof(void*));
        a.vfxLightningContext = op.data<void*>(m, 0x15);
        break;
    case 3:
        // The signature is the loader's own first bytes: no operand to follow.
        a.cloudKeyframesLoad =
            reinterpret_cast<CloudKeyframesLoadFunction>(const_cast<std::uint8_t*>(m));
        break;
    case 4:
        // +0x00 lea rcx, [rip+disp32] of cloudKeyframesObject, handed to the loader called next.
        a.cloudKeyframesObject = op.data<void*>(m, 0x03);
        break;
    case 5: {
        // +0x0C call lensFlareLoad; inside it, the rip-relative lea instructions of the three
        // buffers at +0x28, +0x60 and +0x98.
        a.lensFlareLoad = op.function<LensFlareLoadFunction>(m, 0x0D);
        const void* load = code(a.lensFlareLoad);
        a.lensFlarePaths[0] = op.data<char*>(load, 0x2B, lensFlarePathRoom);
        a.lensFlarePaths[1] = op.data<char*>(load, 0x63, lensFlarePathRoom);
        a.lensFlarePaths[2] = op.data<char*>(load, 0x9B, lensFlarePathRoom);
        break;
    }
    case 6:
        // +0x00 lea rcx, [rip+disp32] of lensFlareObject.
        a.lensFlareObject = op.data<void*>(m, 0x03);
        break;
    default:
        return false;
    }
    if (!op.allInImage()) {
        return false;
    }
    addresses = a;
    return true;
}

bool gameAddressesComplete(const GameAddresses& a) {
    return a.visualSettingsLoad && a.waterTuneLoad && a.cloudsLoad && a.vfxLightningLoad &&
           a.weatherLoad && a.timecycleReload && a.cloudKeyframesLoad && a.lensFlareLoad &&
           a.visualSettingsObject && a.timecycleFiles && a.timecycleObject &&
           a.vfxLightningObjectRef && a.vfxLightningContext && a.weatherObject &&
           a.cloudKeyframesObject && a.lensFlareObject && a.visualSettingsPath && a.waterTunePath &&
           a.cloudsPath && a.lensFlarePaths[0] && a.lensFlarePaths[1] && a.lensFlarePaths[2];
}
