/*
 * Keeps the lists of enabled canvases and widgets, and uses one tree walk both to find what lies
 * under a point and to build the draw list. Walk hands a WalkState down from parent to child and
 * reports to a visitor: the one in HitAt keeps the last match, DrawVisitor turns graphics into
 * commands. OnUI feeds the frame's pointer events to Press, Drag and Release, which share
 * pressed_, the widget that holds the press from down to up. Both uses of the walk sort the
 * canvases first, because visiting order decides what is on top.
 */
#include "engine/ui/UISystem.hpp"

#include <algorithm>
#include <typeinfo>

#include "engine/core/Engine.hpp"
#include "engine/core/reflect/Registry.hpp"
#include "engine/ui/Layout.hpp"
#include "engine/ui/SlideLoop.hpp"

namespace engine::ui {

namespace {

// What the walk down a canvas tree carries from a parent to its children.
struct WalkState {
    LayoutFrame frame;
    float alpha = 1.0f;
    bool blocksRaycasts = true;
    bool interactable = true;  // no canvas group above refuses input
    // The nearest enabled widget at or above the current object; null when there is none inside
    // this canvas.
    Selectable* widget = nullptr;
    int sortOrder = 0;
};

// Visits every enabled widget and graphic of a canvas's tree in draw order with its state (a
// widget before the graphics of its object). Inactive objects end the walk below them; so does
// another canvas (it is a tree of its own).
template <class Visit>
void Walk(const Transform& t, WalkState state, bool isRoot, Visit& visit) {
    const GameObject* go = t.gameObject();
    if (!go->activeInHierarchy())
        return;
    const RectTransform* rect = nullptr;
    Selectable* own = nullptr;
    // The graphics in component order, found in the same pass (casts are the walk's main cost).
    constexpr size_t kMaxGraphics = 8;
    Graphic* graphics[kMaxGraphics];
    size_t graphicCount = 0;
    bool moreGraphics = false;
    for (const auto& c : go->components()) {
        if (c.get() == go->transform())
            continue;
        auto* u = dynamic_cast<UIBehaviour*>(c.get());
        if (!u)
            continue;
        switch (u->uiKind()) {
            case UIBehaviour::Kind::Canvas:
                // Nothing is reported until this loop has ended, so a nested canvas stops the walk
                // before any widget or graphic of its object is visited, wherever the canvas
                // stands among the components. A disabled one stops it too.
                if (!isRoot)
                    return;
                break;
            case UIBehaviour::Kind::RectTransform:
                if (!rect)
                    rect = static_cast<const RectTransform*>(u);
                break;
            case UIBehaviour::Kind::CanvasGroup:
                if (u->enabled()) {
                    const auto* g = static_cast<const CanvasGroup*>(u);
                    // Nested groups multiply: 0.5 inside 0.5 gives 0.25. The state is this call's
                    // own copy, so siblings of this object are not affected.
                    state.alpha *= g->alpha();
                    state.blocksRaycasts = state.blocksRaycasts && g->blocksRaycasts();
                    state.interactable = state.interactable && g->interactable();
                }
                break;
            case UIBehaviour::Kind::Selectable:
                // The first enabled widget in component order wins; further ones on the same
                // object are not visited.
                if (!own && u->enabled())
                    own = static_cast<Selectable*>(u);
                break;
            case UIBehaviour::Kind::Graphic:
                if (!u->enabled())
                    break;
                if (graphicCount < kMaxGraphics)
                    graphics[graphicCount++] = static_cast<Graphic*>(u);
                else
                    moreGraphics = true;
                break;
        }
    }
    // Groups on this object are already applied here, whatever the component order. The frame is
    // still the parent's at this point, so OnWidget must not take it for the widget's own rect.
    if (own) {
        state.widget = own;
        visit.OnWidget(*own, state);
    }
    // The root keeps the frame WalkCanvas gave it. An object without a RectTransform passes its
    // parent's frame on unchanged.
    if (rect && !isRoot)
        state.frame = ChildFrame(state.frame, *rect);
    if (!moreGraphics) {
        for (size_t i = 0; i < graphicCount; ++i)
            visit.OnGraphic(*graphics[i], state);
    } else {
        // With more than eight enabled graphics the array holds just the first eight, so the
        // components are gone through again to draw them all in order.
        for (const auto& c : go->components()) {
            auto* u = dynamic_cast<UIBehaviour*>(c.get());
            if (u && u->uiKind() == UIBehaviour::Kind::Graphic && u->enabled())
                visit.OnGraphic(*static_cast<Graphic*>(u), state);
        }
    }
    for (const Transform* child : t.children())
        Walk(*child, state, false, visit);
}

template <class Visit>
void WalkCanvas(const Canvas& canvas, Visit& visit) {
    // Each canvas starts afresh with alpha 1 and no widget, so groups and widgets above a nested
    // canvas have no effect inside it.
    WalkState state;
    state.frame = CanvasFrame(canvas);
    state.sortOrder = canvas.sortOrder();
    Walk(*canvas.transform(), state, true, visit);
}

HorizontalAlign AlignH(TextAnchor a) {
    switch (a) {
        case TextAnchor::UpperLeft:
        case TextAnchor::MiddleLeft:
        case TextAnchor::LowerLeft:
            return HorizontalAlign::Left;
        case TextAnchor::UpperRight:
        case TextAnchor::MiddleRight:
        case TextAnchor::LowerRight:
            return HorizontalAlign::Right;
        default:
            return HorizontalAlign::Center;
    }
}

VerticalAlign AlignV(TextAnchor a) {
    switch (a) {
        case TextAnchor::UpperLeft:
        case TextAnchor::UpperCenter:
        case TextAnchor::UpperRight:
            return VerticalAlign::Top;
        case TextAnchor::LowerLeft:
        case TextAnchor::LowerCenter:
        case TextAnchor::LowerRight:
            return VerticalAlign::Bottom;
        default:
            return VerticalAlign::Middle;
    }
}

}  // namespace

UISystem& UISystem::For(Engine& engine) {
    UISystem& s = engine.GetOrAddSystem<UISystem>();
    if (!s.engine_) {
        // Room for a screen's worth of canvases and widgets, so showing a popup in play asks for
        // no memory.
        s.canvases_.reserve(16);
        s.selectables_.reserve(64);
    }
    // Until this is set, OnUI and IsPointerOverUI return early.
    s.engine_ = &engine;
    return s;
}

// --- bookkeeping ----------------------------------------------------------------------------

void UISystem::AddCanvas(Canvas* canvas) {
    if (std::find(canvases_.begin(), canvases_.end(), canvas) == canvases_.end())
        canvases_.push_back(canvas);
}

void UISystem::RemoveCanvas(Canvas* canvas) {
    std::erase(canvases_, canvas);
}

void UISystem::AddSelectable(Selectable* s) {
    if (std::find(selectables_.begin(), selectables_.end(), s) == selectables_.end())
        selectables_.push_back(s);
}

// Forgetting the press here means a later move or up finds no pressed widget and does nothing.
void UISystem::RemoveSelectable(Selectable* s) {
    std::erase(selectables_, s);
    if (pressed_.get() == s)
        pressed_.reset();
}

// Sort orders may change at any time; an insertion sort keeps equal orders in enable order and
// costs one pass when nothing changed.
void UISystem::SortCanvases() const {
    for (size_t i = 1; i < canvases_.size(); ++i) {
        Canvas* c = canvases_[i];
        size_t j = i;
        // The strict comparison keeps equal orders in place: with 0, 5, 5, 2 the 2 moves past both
        // fives and stops after the 0.
        while (j > 0 && canvases_[j - 1]->sortOrder() > c->sortOrder()) {
            canvases_[j] = canvases_[j - 1];
            --j;
        }
        canvases_[j] = c;
    }
}

// --- hit tests ------------------------------------------------------------------------------

UISystem::Hit UISystem::HitAt(float x, float y) const {
    SortCanvases();
    // Draw order: the last target containing the point is the topmost.
    struct Visitor {
        float x, y;
        Hit hit;
        void OnWidget(Selectable&, const WalkState&) {}
        void OnGraphic(Graphic& g, const WalkState& state) {
            // Alpha is not looked at, so a fully transparent graphic can still be hit.
            if (g.raycastTarget() && state.blocksRaycasts &&
                state.frame.ScreenRect().Contains(x, y)) {
                hit.graphic = &g;
                // Overwritten even with null: a raycast target that belongs to no widget hides the
                // widget beneath it from the pointer.
                hit.widget = state.widget;
            }
        }
    } visit{x, y, {}};
    for (const Canvas* canvas : canvases_)
        WalkCanvas(*canvas, visit);
    return visit.hit;
}

Graphic* UISystem::Raycast(float x, float y) const {
    return HitAt(x, y).graphic;
}

Selectable* UISystem::WidgetAt(float x, float y) const {
    return HitAt(x, y).widget;
}

bool UISystem::IsPointerOverUI() const {
    if (!engine_)
        return false;
    const Vector3& p = engine_->pointer().position;
    return Raycast(p.x, p.y) != nullptr;
}

// --- pointer dispatch -----------------------------------------------------------------------

void UISystem::OnUI() {
    if (!engine_)
        return;
    UpdateWidgetVisuals();
    const std::vector<PointerEvent>& events = engine_->pointerEvents();
    for (size_t i = 0; i < events.size(); ++i) {
        // The index and the copied event stay usable if a handler makes the vector grow; a
        // reference into it could dangle.
        const PointerEvent e = events[i];
        switch (e.type) {
            case PointerEvent::Type::Down:
                Press(e.x, e.y);
                break;
            case PointerEvent::Type::Move:
                Drag(e.x, e.y);
                break;
            case PointerEvent::Type::Up:
                Release(e.x, e.y);
                break;
        }
    }
}

void UISystem::CancelPress() {
    Selectable* s = pressed_.get();
    // Cleared before the callback, so code run by OnPointerUp finds no press in progress.
    pressed_.reset();
    if (!s)
        return;
    s->pressed_ = false;
    s->pointerInside_ = false;
    s->OnPointerUp(false);
}

void UISystem::Press(float x, float y) {
    // A down with no up before it (a lost touch) ends the earlier press without a click.
    CancelPress();
    Selectable* s = WidgetAt(x, y);
    // A widget that refuses input still swallows the press; it is not offered to whatever lies
    // below.
    if (!s || !s->IsInteractable())
        return;
    pressed_ = s;
    s->pressed_ = true;
    s->pointerInside_ = true;
    s->OnPointerDown(x, y);
}

void UISystem::Drag(float x, float y) {
    Selectable* s = pressed_.get();
    if (!s)
        return;
    // Leaving the widget does not end the press: moving off and back on before the up still
    // clicks. The flag is updated even while the widget refuses input, but drags are then
    // withheld.
    s->pointerInside_ = WidgetAt(x, y) == s;
    if (s->IsInteractable())
        s->OnPointerDrag(x, y);
}

void UISystem::Release(float x, float y) {
    Selectable* s = pressed_.get();
    pressed_.reset();
    if (!s)
        return;
    // Down on one widget and up over another clicks neither. The flags are cleared before
    // OnPointerUp, so its handler sees the widget already released.
    const bool click = WidgetAt(x, y) == s && s->IsInteractable();
    s->pressed_ = false;
    s->pointerInside_ = false;
    s->OnPointerUp(click);
}

// --- drawing --------------------------------------------------------------------------------

// Fill rects and on/off graphics follow values written straight into the fields (the
// development view, content copies), not only those set through the widgets' setters.
void UISystem::UpdateWidgetVisuals() {
    // The size is read again at each step, so the loop stays in range if a refresh changes the
    // list.
    for (size_t i = 0; i < selectables_.size(); ++i)
        selectables_[i]->RefreshVisuals();
}

namespace {

// Builds the commands. A widget's tint reaches its target graphic before that graphic is drawn
// (it is on the widget's object or below it).
struct DrawVisitor {
    std::vector<UIDrawCommand>& out;
    std::vector<std::pair<const Graphic*, Color>>& tints;

    void OnWidget(Selectable& s, const WalkState& state) {
        if (s.transition() != Transition::ColorTint)
            return;
        const Graphic* g = s.targetGraphic();
        if (!g)
            return;
        // The widget's own flag and the groups above it must both allow input. The disabled colour
        // then takes precedence over the pressed one.
        const bool interactable = s.interactable() && state.interactable;
        tints.emplace_back(g, !interactable   ? s.disabledColor()
                              : s.IsPressed() ? s.pressedColor()
                                              : s.normalColor());
    }
    Color TintOf(const Graphic& g) const {
        // The first entry wins, so when two widgets target the same graphic, the one visited
        // earlier sets its tint.
        for (const auto& [graphic, tint] : tints)
            if (graphic == &g)
                return tint;
        return Color::white();
    }
    void OnGraphic(Graphic& g, const WalkState& state);
};

void DrawVisitor::OnGraphic(Graphic& g, const WalkState& state) {
    Color color = g.color() * TintOf(g);
    color.a *= state.alpha;
    // Written as a negation so that a NaN alpha is dropped as well. A graphic at 0.8, tinted at
    // 0.5 under a group at 0.5, comes out at 0.2.
    if (!(color.a > 0.0f))
        return;
    UIDrawCommand cmd;
    cmd.rect = state.frame.ScreenRect();
    cmd.color = color;
    cmd.sortOrder = state.sortOrder;
    cmd.source = &g;
    // The exact type is compared, so a class derived from Image or Text gets no command.
    if (typeid(g) == typeid(Image)) {
        const auto* image = static_cast<const Image*>(&g);
        const std::string& sprite = image->sprite();
        cmd.kind = sprite.empty() || sprite == "white" ? UIDrawCommand::Kind::Rect
                                                       : UIDrawCommand::Kind::Image;
        cmd.sprite = sprite;
    } else if (typeid(g) == typeid(Text)) {
        const auto* text = static_cast<const Text*>(&g);
        if (text->text().empty())
            return;
        cmd.kind = UIDrawCommand::Kind::Text;
        cmd.text = text->text();
        // For example, size 20 at 2 pixels per unit and a vertical scale of -1.5 gives 60; abs
        // keeps the size positive when the scale mirrors the text.
        cmd.fontSize = text->fontSize() * state.frame.pixelsPerUnit * std::abs(state.frame.sy);
        cmd.alignH = AlignH(text->alignment());
        cmd.alignV = AlignV(text->alignment());
        cmd.bold = text->bold();
        cmd.outlineWidth = text->outlineWidth();
        cmd.outlineColor = text->outlineColor();
        // The outline fades with the canvas groups but does not take the widget's tint.
        cmd.outlineColor.a *= state.alpha;
    } else {
        return;
    }
    out.push_back(cmd);
}

}  // namespace

void UISystem::BuildDrawList(std::vector<UIDrawCommand>& out) {
    out.clear();
    // Must come before the walk, which reads the graphics as this refresh leaves them.
    UpdateWidgetVisuals();
    SortCanvases();
    // Cleared once per list and not per canvas, so a tint also reaches a target graphic in a
    // canvas drawn later. Clearing keeps the vector's capacity.
    tints_.clear();
    DrawVisitor visit{out, tints_};
    for (const Canvas* canvas : canvases_)
        WalkCanvas(*canvas, visit);
}

bool IsPointerOverUI() {
    Engine* e = Engine::CurrentOrNull();
    if (!e)
        return false;
    // Uses GetSystem and not UISystem::For, so that merely asking does not create a UI system.
    const UISystem* s = e->GetSystem<UISystem>();
    return s && s->IsPointerOverUI();
}

}  // namespace engine::ui

namespace engine {

void RegisterUiTypes() {
    Registry& r = Registry::Instance();
    r.Register<ui::RectTransform>("RectTransform");
    r.Register<ui::Canvas>("Canvas");
    r.Register<ui::CanvasGroup>("CanvasGroup");
    r.Register<ui::Image>("Image");
    r.Register<ui::Text>("Text");
    r.Register<ui::Button>("Button");
    r.Register<ui::Toggle>("Toggle");
    r.Register<ui::Slider>("Slider");
    r.Register<ui::SlideLoop>("SlideLoop");
}

}  // namespace engine
