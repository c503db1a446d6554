/*
 * Works out the view's layout, which commands can run, and the JSON text that graphical widgets
 * produce. The edit-text functions bring their input into a form ApplyFieldText can parse, so a
 * picker or slider takes the same route as typed text. No state is kept between calls.
 */
#include "engine/devview/ViewModel.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/content/FieldCodec.hpp"
#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/NumberChars.hpp"

namespace engine::devview {

namespace {

// The shortest text that reads back to the same float, so a picker's 0.1 is written 0.1 and not
// 0.10000000149011612.
Json Number(float v) {
    // JSON has no notation for NaN or infinity, so both become 0.
    if (!std::isfinite(v))
        return 0.0;
    char buffer[32];
    const auto end = ToChars(buffer, buffer + sizeof buffer, v).ptr;
    double shortest = 0.0;
    FromChars(buffer, end, shortest);
    return shortest;
}

}  // namespace

// A 1280x720 window gives a 512 wide panel and 768 for the game. At 600x500, 40% would be 240, so
// the 320 minimum applies; a window narrower than 320 is all panel. A square window counts as
// upright, and side matters only there.
DockLayout LayoutFor(int width, int height, DockSide side) {
    const float w = static_cast<float>(std::max(width, 1));
    const float h = static_cast<float>(std::max(height, 1));
    DockLayout l;
    if (w > h) {
        const float panelW = std::max(std::min(w, 320.0f), w * 0.4f);
        l.panel = {w - panelW, 0, panelW, h};
        l.game = {0, 0, w - panelW, h};
        return l;
    }
    // Rounded down to whole pixels, with the remainder going to the game: a height of 1001 splits
    // into 450 and 551.
    const float panelH = std::floor(h * 0.45f);
    if (side == DockSide::Bottom) {
        l.panel = {0, h - panelH, w, panelH};
        l.game = {0, 0, w, h - panelH};
    } else {
        l.panel = {0, 0, w, panelH};
        l.game = {0, panelH, w, h - panelH};
    }
    return l;
}

bool CommandAvailable(const TypeInfo& type, int commandIndex, const Component& component) {
    if (commandIndex < 0 || static_cast<size_t>(commandIndex) >= type.commands.size())
        return false;
    if (type.commands[static_cast<size_t>(commandIndex)].forceExecuteInEditMode)
        return true;
    // Only a Behaviour is asked whether it is enabled; other components depend on their object
    // alone.
    if (const auto* b = dynamic_cast<const Behaviour*>(&component))
        return b->IsActiveAndEnabled();
    return component.gameObject()->activeInHierarchy();
}

int RunValueChangeCommands(const TypeInfo& type, void* self) {
    int ran = 0;
    // By index: a command may register nothing new, but it may add components while it runs.
    for (size_t i = 0; i < type.commands.size(); ++i)
        if (type.commands[i].isValueChange) {
            type.commands[i].invoke(self);
            ++ran;
        }
    return ran;
}

// The marker is tested before the type name, so a range pair gets its slider whatever its type is
// called.
FieldWidget WidgetFor(const FieldInfo& field) {
    if (field.markers & FieldInfo::RangePair)
        return FieldWidget::RangePair;
    if (field.typeName == FieldCodec<Color>::TypeName())
        return FieldWidget::Color;
    if (field.typeName == FieldCodec<Vector3>::TypeName() ||
        field.typeName == FieldCodec<Quaternion>::TypeName())
        return FieldWidget::Vector;
    return FieldWidget::Text;
}

// Channels are held to 0..1: {1.2, 0.5, 0, 1} becomes [1.0,0.5,0.0,1.0].
std::string ColorEditText(const float rgba[4]) {
    Json a = Json::array();
    for (int i = 0; i < 4; ++i)
        a.push_back(Number(std::clamp(rgba[i], 0.0f, 1.0f)));
    return a.dump();
}

std::string VectorEditText(const float xyz[3]) {
    return Json::array({Number(xyz[0]), Number(xyz[1]), Number(xyz[2])}).dump();
}

std::string RangePairEditText(const FieldInfo& field, float lo, float hi) {
    // A maximum below the minimum is raised to it, because std::clamp requires ordered limits.
    const float mn = field.rangeMin, mx = std::max(field.rangeMin, field.rangeMax);
    // A non-finite end falls back to its own limit. With limits 0 and 10, lo 12 and hi 3 clamp to
    // 10 and 3, then swap to min 3 and max 10.
    lo = std::clamp(std::isfinite(lo) ? lo : mn, mn, mx);
    hi = std::clamp(std::isfinite(hi) ? hi : mx, mn, mx);
    if (lo > hi)
        std::swap(lo, hi);
    Json o = Json::object();
    o["min"] = Number(lo);
    o["max"] = Number(hi);
    return o.dump();
}

}  // namespace engine::devview
