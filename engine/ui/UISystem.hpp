#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Color.hpp"
#include "engine/core/EngineSystem.hpp"
#include "engine/core/Ref.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/UIMath.hpp"

namespace engine {
class Engine;
class Transform;
}  // namespace engine

namespace engine::ui {

enum class HorizontalAlign : uint8_t { Left, Center, Right };
enum class VerticalAlign : uint8_t { Top, Middle, Bottom };

// One thing for the renderer to draw over the 3D view. BuildDrawList fills a list of these in
// draw order: back to front, so each command is drawn over the ones before it.
// - Order: canvases by sortOrder (ascending; equal orders in the order they were enabled), and
//   inside a canvas its objects depth first, a parent before its children, children in sibling
//   order, an object's graphics in component order.
// - rect: screen pixels, (0, 0) at the bottom left of the screen (the pointer's convention),
//   y up. The renderer flips y if its own origin is the top left.
// - color: the graphic's colour times its widget tint (pressed, disabled), its alpha times every
//   canvas group above it. Commands whose alpha comes out 0 are left out.
// - kind Rect: a solid rectangle (an Image whose sprite is "" or "white").
//   kind Image: the picture named by `sprite` ("rounded", "circle" or one registered with
//   ui::RegisterSprite), stretched over rect and tinted by color; the renderer draws an unknown
//   name as a plain rect.
//   kind Text: `text` laid out inside rect with alignH / alignV, at fontSize pixels (the label's
//   size in canvas units times the canvas scale and the Transform scales), bold if set, with an
//   outline of outlineWidth x fontSize pixels in outlineColor when outlineWidth > 0. Text is not
//   wrapped or clipped; a line longer than the rect overflows it around the alignment point.
// - No clipping: nothing is clipped to a parent's rect.
// - sprite and text view the widgets' own strings: valid until the widget changes or is
//   destroyed, so use the list in the frame it was built (the render phase).
struct UIDrawCommand {
    enum class Kind : uint8_t { Rect, Image, Text };
    Kind kind = Kind::Rect;
    Rect rect;
    Color color = Color::white();
    std::string_view sprite;
    std::string_view text;
    float fontSize = 0.0f;
    HorizontalAlign alignH = HorizontalAlign::Center;
    VerticalAlign alignV = VerticalAlign::Middle;
    bool bold = false;
    float outlineWidth = 0.0f;
    Color outlineColor = Color::black();
    int sortOrder = 0;                // the canvas's
    const Graphic* source = nullptr;  // for tools; never dereference after the frame
};

// The UI of one engine: hit tests, pointer dispatch to widgets (in the UI phase, after the
// frame's pointer events are known, so a button's click handler runs with the pointer already
// up), the pointer-over-UI query and the draw list. Made on demand by the first UI component
// enabled (For(engine)). Work per frame walks the trees of the enabled canvases only.
class UISystem final : public EngineSystem {
public:
    // The engine's UI system, made on first use.
    static UISystem& For(Engine& engine);

    // Dispatches this frame's pointer events, in order: a down presses the widget under it, moves
    // drag it, an up over the pressed widget clicks it.
    void OnUI() override;

    // The topmost raycast target of an active, enabled canvas under a point in screen pixels, or
    // null. Inactive objects, disabled graphics, graphics with raycastTarget off and graphics
    // under a canvas group that does not block raycasts are never hit.
    Graphic* Raycast(float x, float y) const;
    // Whether the pointer's current position (held or not) is over such a target.
    bool IsPointerOverUI() const;
    bool IsPointerOverUI(float x, float y) const { return Raycast(x, y) != nullptr; }
    bool IsPointerOverGameObject() const { return IsPointerOverUI(); }
    // The widget a press at this point would go to (the nearest enabled widget at or above the
    // topmost raycast target), or null.
    Selectable* WidgetAt(float x, float y) const;

    // Clears `out` and fills it (see UIDrawCommand). Allocates nothing once `out` has grown.
    void BuildDrawList(std::vector<UIDrawCommand>& out);

    // Bookkeeping of the widgets; called from their OnEnable / OnDisable.
    void AddCanvas(Canvas* canvas);
    void RemoveCanvas(Canvas* canvas);
    void AddSelectable(Selectable* selectable);
    void RemoveSelectable(Selectable* selectable);
    const std::vector<Canvas*>& canvases() const { return canvases_; }

    Engine& engine() const { return *engine_; }

private:
    struct Hit {
        Graphic* graphic = nullptr;
        Selectable* widget = nullptr;
    };
    Hit HitAt(float x, float y) const;
    void SortCanvases() const;
    void Press(float x, float y);
    void Drag(float x, float y);
    void Release(float x, float y);
    void CancelPress();
    void UpdateWidgetVisuals();

    Engine* engine_ = nullptr;
    mutable std::vector<Canvas*> canvases_;  // enabled canvases, kept sorted by sortOrder
    std::vector<Selectable*> selectables_;   // enabled widgets
    Ref<Selectable> pressed_;
    std::vector<std::pair<const Graphic*, Color>> tints_;  // this draw list's widget tints
};

// The current engine's answer (false when it has no UI).
bool IsPointerOverUI();

}  // namespace engine::ui

namespace engine {
// Registers the UI components (RectTransform, Canvas, CanvasGroup, Image, Text, Button, Toggle,
// Slider) with the registry; safe to call twice.
void RegisterUiTypes();
}  // namespace engine
