// Text drawing as the game does it, one frame at a time: SET_TEXT_FONT, SET_TEXT_SCALE and
// SET_TEXT_COLOUR style the next display text, BEGIN_TEXT_COMMAND_DISPLAY_TEXT opens it, text
// components fill it, END_TEXT_COMMAND_DISPLAY_TEXT draws it at a position and the style starts
// again from the game's defaults; DRAW_RECT draws a rectangle. Nothing is recorded per call: a
// plugin draws every frame, and one line per native would bury everything else. What a frame drew
// becomes one "panel: " line at its end, recorded only when it differs from the last one.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/transcript_text.h"
#include "natives.h"

namespace standin {
namespace {

// The style of a text that no SET_TEXT_* call gave one: each display text starts from it, since
// in the game a style lasts for one text.
struct TextStyle {
    std::int32_t font = 0;
    float scale[2] = {1.0f, 1.0f};
    std::int32_t colour[4] = {255, 255, 255, 255};
};

// A text component as handed over, and a copy of it then: the game reads it when the command
// ends, so a plugin must leave it alone until then.
struct Component {
    const char* text;
    std::string copy;
};

struct DisplayText {
    bool open = false;
    std::string label;
    std::string notes; // problems of its begin and its components, shown in its item
    std::vector<Component> components;
};

TextStyle style;
DisplayText displayText;
std::vector<std::string> frameItems; // this frame's drawing and problems, in call order
unsigned frameNatives;               // drawing natives this frame called
const std::string nothingDrawn = "(nothing)";
std::string lastPanel = nothingDrawn;

std::vector<std::string> copies(const DisplayText& text) {
    std::vector<std::string> all;
    for (const Component& component : text.components) {
        all.push_back(component.copy);
    }
    return all;
}

// All its components as handed over, for a text that is dropped unshown.
std::string joined(const DisplayText& text) {
    std::string all;
    for (const Component& component : text.components) {
        all += component.copy;
    }
    return all;
}

// A colour component outside 0 to 255 is drawn by the game as something else.
std::string colourNotes(const std::int32_t (&colour)[4]) {
    std::string notes;
    for (const std::int32_t value : colour) {
        if (value < 0 || value > 255) {
            notes += format(" [colour component %d outside 0 to 255]", value);
        }
    }
    return notes;
}

// What the component's text holds now, compared with its copy: nothing when unchanged.
std::string changeNote(const Component& component) {
    const std::size_t size = component.copy.size() + 1;
    if (isReadable(component.text, size) &&
        std::memcmp(component.text, component.copy.c_str(), size) == 0) {
        return {};
    }
    std::string now;
    for (std::size_t i = 0; i < 256 && isReadable(component.text + i, 1); ++i) {
        if (component.text[i] == '\0') {
            return " [text changed before the command ended: now " + quoted(now.c_str()) + "]";
        }
        now += component.text[i];
    }
    return " [text changed before the command ended: no longer readable]";
}

// Counts the call; answers false, with a problem item, when the count of arguments is wrong.
bool begin(const std::string& name, const NativeArguments& arguments, std::size_t count) {
    ++frameNatives;
    const std::string problem = expectArguments(arguments, count);
    if (problem.empty()) {
        return true;
    }
    frameItems.push_back(name + problem);
    return false;
}

// Problems of a call that draws nothing itself: an item of their own, "<native> [<problem>]".
void noteProblems(const std::string& name, const std::string& notes) {
    if (!notes.empty()) {
        frameItems.push_back(name + notes);
    }
}

std::string setTextFont(const NativeArguments& arguments) {
    if (begin("text.font", arguments, 1)) {
        std::string notes;
        style.font = intArgument(arguments, 0, notes);
        noteProblems("text.font", notes);
    }
    return {};
}

std::string setTextScale(const NativeArguments& arguments) {
    if (begin("text.scale", arguments, 2)) {
        std::string notes;
        style.scale[0] = floatArgument(arguments, 0, notes);
        style.scale[1] = floatArgument(arguments, 1, notes);
        noteProblems("text.scale", notes);
    }
    return {};
}

std::string setTextColour(const NativeArguments& arguments) {
    if (begin("text.colour", arguments, 4)) {
        std::string notes;
        for (std::size_t i = 0; i < 4; ++i) {
            style.colour[i] = intArgument(arguments, i, notes);
        }
        noteProblems("text.colour", notes);
    }
    return {};
}

std::string beginDisplayText(const NativeArguments& arguments) {
    if (!begin("text.begin", arguments, 1)) {
        return {};
    }
    if (displayText.open) {
        frameItems.push_back("text.begin [the text " + quoted(joined(displayText).c_str()) +
                             " was not ended: dropped]");
    }
    displayText = DisplayText{};
    displayText.open = true;
    const char* label = textAt(arguments[0]);
    displayText.label = label == nullptr ? "" : label;
    return {};
}

std::string endDisplayText(const NativeArguments& arguments) {
    if (!begin("text.end", arguments, 3)) {
        return {};
    }
    std::string notes;
    const float x = floatArgument(arguments, 0, notes);
    const float y = floatArgument(arguments, 1, notes);
    const std::int32_t last = intArgument(arguments, 2, notes);
    if (last != 0) {
        notes += format(" [third argument %d, not 0]", last);
    }
    if (!displayText.open) {
        frameItems.push_back(format("text.end %.3f,%.3f [no display text begun]", x, y) + notes);
        return {};
    }
    std::string labelNotes;
    const std::string shown = shownText(displayText.label, copies(displayText), labelNotes);
    for (std::size_t i = 0; i < displayText.components.size(); ++i) {
        notes += componentNote(displayText.components[i].copy, i) +
                 changeNote(displayText.components[i]);
    }
    frameItems.push_back(format("text %.3f,%.3f font %d scale %.3f,%.3f rgba %d,%d,%d,%d ", x, y,
                                style.font, style.scale[0], style.scale[1], style.colour[0],
                                style.colour[1], style.colour[2], style.colour[3]) +
                         quoted(shown.c_str()) + labelNotes + displayText.notes +
                         colourNotes(style.colour) + notes);
    displayText = DisplayText{};
    style = TextStyle{};
    return {};
}

std::string drawRect(const NativeArguments& arguments) {
    if (!begin("rect", arguments, 9)) {
        return {};
    }
    std::string notes;
    float box[4];
    for (std::size_t i = 0; i < 4; ++i) {
        box[i] = floatArgument(arguments, i, notes);
    }
    std::int32_t colour[4];
    for (std::size_t i = 0; i < 4; ++i) {
        colour[i] = intArgument(arguments, 4 + i, notes);
    }
    const std::uint32_t flag = low32(arguments, 8, notes);
    frameItems.push_back(format("rect %.3f,%.3f %.3fx%.3f rgba %d,%d,%d,%d", box[0], box[1], box[2],
                                box[3], colour[0], colour[1], colour[2], colour[3]) +
                         (flag != 0 ? format(" bool %u", flag) : std::string()) +
                         colourNotes(colour) + notes);
    return {};
}

} // namespace

bool displayTextOpen() {
    return displayText.open;
}

std::string addDisplayText(const NativeArguments& arguments) {
    if (!begin("text.add", arguments, 1)) {
        return {};
    }
    const char* text = textAt(arguments[0]);
    if (text == nullptr) {
        displayText.notes += " [text.add with a null text]";
        return {};
    }
    displayText.components.push_back({text, text});
    return {};
}

void endDrawingFrame() {
    if (displayText.open) {
        frameItems.push_back("text.begin [" + quoted(joined(displayText).c_str()) +
                             " not ended by the frame's end: dropped]");
    }
    displayText = DisplayText{};
    style = TextStyle{};
    std::string panel = nothingDrawn;
    if (frameNatives != 0) {
        panel.clear();
        for (const std::string& item : frameItems) {
            panel += (panel.empty() ? "" : " | ") + item;
        }
        panel += format("%s(%u natives)", panel.empty() ? "(nothing drawn) " : " ", frameNatives);
    }
    frameItems.clear();
    frameNatives = 0;
    if (panel != lastPanel) {
        record("panel: " + panel);
        lastPanel = panel;
    }
}

void addDrawingNatives(NativeTable& table) {
    table[0x66E0276CC5F6B9DAull] = setTextFont;
    table[0x07C837F9A01C34C9ull] = setTextScale;
    table[0xBE6B23FFA53FB442ull] = setTextColour;
    table[0x25FBB336DF1804CBull] = beginDisplayText;
    table[0xCD015E5BB0D96A57ull] = endDisplayText;
    table[0x3A618A217E5154F0ull] = drawRect;
}

} // namespace standin
