#include "plugin/panel.h"

#include "hook/nativecall.h"
#include "hook/textnatives.h"

namespace {

using native::call;
using native::Native;

// The game's public natives for drawing text and rectangles on the screen.
constexpr Native<void(std::int32_t)> setTextFont{0x66E0276CC5F6B9DA};
constexpr Native<void(float, float)> setTextScale{0x07C837F9A01C34C9};
constexpr Native<void(std::int32_t, std::int32_t, std::int32_t, std::int32_t)> setTextColour{
    0xBE6B23FFA53FB442};
constexpr Native<void(const char*)> beginTextCommandDisplayText{0x25FBB336DF1804CB};
constexpr Native<void(float, float, std::int32_t)> endTextCommandDisplayText{0xCD015E5BB0D96A57};
// Centre, size, colour and alpha, and a last switch the panel leaves off.
constexpr Native<void(float, float, float, float, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t, std::int32_t)>
    drawRect{0x3A618A217E5154F0};

// Where the panel stands, as fractions of the screen: the top left, one row under another.
constexpr float left = 0.015f;
constexpr float top = 0.015f;
constexpr float rowHeight = 0.026f;
constexpr float width = 0.52f;
constexpr float excerptIndent = 0.012f;
constexpr float textScale = 0.3f;

void drawRow(const PanelRow& row, const TextPieces& text, std::size_t index) {
    call(setTextFont, 0);
    call(setTextScale, textScale, textScale);
    const std::int32_t shade = row.excerpt ? 200 : 255;
    call(setTextColour, shade, shade, shade, 255);
    call(beginTextCommandDisplayText, labelFor(text));
    addTextPieces(text);
    call(endTextCommandDisplayText, left + (row.excerpt ? excerptIndent : 0.0f),
         top + rowHeight * static_cast<float>(index), 0);
}

} // namespace

void drawPanel(Panel& panel, const Problems& problems) {
    if (problems.open.empty()) {
        return;
    }
    if (panel.laidOut != problems.version) {
        panel.rows = panelRows(problems);
        panel.texts.clear();
        for (const PanelRow& row : panel.rows) {
            panel.texts.push_back(textPieces(row.text));
        }
        panel.laidOut = problems.version;
    }
    const float height = rowHeight * static_cast<float>(panel.rows.size()) + 0.01f;
    call(drawRect, left - 0.005f + width / 2, top - 0.004f + height / 2, width, height, 0, 0, 0,
         170, 0);
    for (std::size_t i = 0; i < panel.rows.size(); ++i) {
        drawRow(panel.rows[i], panel.texts[i], i);
    }
}
