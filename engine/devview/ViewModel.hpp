#pragma once

#include <string>

#include "engine/core/reflect/ReflectFwd.hpp"

namespace engine {
class Component;
struct FieldInfo;
struct TypeInfo;
}  // namespace engine

namespace engine::devview {

// The decisions of the development view that do not need ImGui, so tests can hold them.

// A screen rectangle in pixels, (0, 0) at the top left.
struct PanelRect {
    float x = 0, y = 0, width = 0, height = 0;
};

enum class DockSide { Bottom, Top };

// Where the view's panel sits in a window of the given size, and what is left for the game. An
// upright window gives the panel a band across the full width (the bottom 45% by default) so the
// game stays visible above or below it; a wide window gives it the right 40%. The panel never
// leaves the window.
struct DockLayout {
    PanelRect panel;
    PanelRect game;
};
DockLayout LayoutFor(int width, int height, DockSide side);

// Whether a command button works now: a command marked for edit mode always does, the others
// only while their component is running (enabled, on an active object).
bool CommandAvailable(const TypeInfo& type, int commandIndex, const Component& component);
// After a field of `self` was edited in the view: runs the commands marked to follow value
// changes. Returns how many ran.
int RunValueChangeCommands(const TypeInfo& type, void* self);

// How a field is drawn beyond its JSON text.
enum class FieldWidget { Text, Color, Vector, RangePair };
FieldWidget WidgetFor(const FieldInfo& field);

// The edit a colour picker makes, as the text ApplyFieldText takes.
std::string ColorEditText(const float rgba[4]);
std::string VectorEditText(const float xyz[3]);
// A two-handled slider's edit of a min/max record: both ends held inside the field's limits,
// and the lower end never above the upper one.
std::string RangePairEditText(const FieldInfo& field, float lo, float hi);

}  // namespace engine::devview
