/*
 * Implements the widgets that react to the pointer and the content-bound commands a button runs.
 * Widgets register with the UISystem while enabled; pointer hooks then lead to Press, SetIsOn or
 * SetNormalizedValue, the same entry points code uses. Toggle and Slider store the new value,
 * update their graphics and only then fire the event, so handlers find the widget already
 * consistent. Reflected fields bind the members directly, bypassing the setters, which is why
 * enabling and RefreshVisuals bring value and graphics back in line.
 */
#include "engine/ui/Selectable.hpp"

#include "engine/core/reflect/Registry.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/UISystem.hpp"

namespace engine::ui {

// --- calls bound in content -----------------------------------------------------------------

void UICall::Reflect(RecordBuilder<UICall>& r) {
    r.Field("target", &UICall::target);
    r.Field("method", &UICall::method);
}

void UICall::Invoke() const {
    Component* c = target.get();
    if (!c) {
        CoreLog(LogLevel::Error, "UI: the call to '" + method + "' has no target (or it is gone)");
        return;
    }
    // Commands are looked up by name in the component's type info and the first match runs; self
    // turns the Component pointer into the one the command expects.
    const TypeInfo* info = Registry::Instance().FindFor(*c);
    if (info)
        for (const auto& command : info->commands)
            if (command.name == method) {
                command.invoke(info->self(c));
                return;
            }
    CoreLog(LogLevel::Error, "UI: " + (info ? info->name : std::string("the component")) + " on '" +
                                 c->name() + "' has no command '" + method + "'");
}

// --- Selectable -----------------------------------------------------------------------------

bool Selectable::IsInteractable() const {
    if (!interactable_ || !IsActiveAndEnabled())
        return false;
    // The walk includes the widget's own object, and one refusing group at any level is enough: an
    // interactable group nearer the widget cannot override it. Disabled groups are skipped.
    for (const Transform* t = transform(); t; t = t->parent()) {
        for (const auto& c : t->gameObject()->components()) {
            auto* u = dynamic_cast<const UIBehaviour*>(c.get());
            if (u && u->uiKind() == Kind::CanvasGroup && u->enabled() &&
                !static_cast<const CanvasGroup*>(u)->interactable())
                return false;
        }
    }
    return true;
}

Graphic* Selectable::targetGraphic() const {
    // A reference that no longer resolves falls back in the same way as one never set.
    if (Graphic* g = targetGraphic_.get())
        return g;
    return GetComponent<Graphic>();
}

void Selectable::OnEnable() {
    System().AddSelectable(this);
}

void Selectable::OnDisable() {
    if (UISystem* s = SystemIfAny())
        s->RemoveSelectable(this);
    // Without this, a widget disabled during a press could still report IsPressed when enabled
    // again.
    pressed_ = false;
    pointerInside_ = false;
}

// --- Button ---------------------------------------------------------------------------------

void Button::Press() {
    // Checked here as well as by the pointer path, because code can call Press directly.
    if (!IsInteractable())
        return;
    for (const UICall& call : onClickCalls_)
        call.Invoke();
    onClick.Invoke();
}

void Button::OnPointerUp(bool click) {
    if (click)
        Press();
}

void Button::Reflect(TypeBuilder<Button>& t) {
    ReflectSelectable(t);
    t.Field("onClick", &Button::onClickCalls_)
        .Tooltip(
            "commands run on a click: [{\"target\": \"Path:Component\", \"method\": \"Name\"}]");
}

// --- Toggle ---------------------------------------------------------------------------------

void Toggle::SetIsOn(bool value) {
    // Setting the current value again fires nothing, so two toggles that mirror each other through
    // their handlers settle instead of looping.
    if (value == isOn_)
        return;
    isOn_ = value;
    UpdateGraphics();
    onValueChanged.Invoke(value);
}

void Toggle::SetIsOnWithoutNotify(bool value) {
    isOn_ = value;
    // Runs even when the value is unchanged, so it also repairs graphics that were switched
    // elsewhere.
    UpdateGraphics();
}

void Toggle::SetOnGraphic(Graphic* g) {
    onGraphic_ = g;
    UpdateGraphics();
}

void Toggle::SetOffGraphic(Graphic* g) {
    offGraphic_ = g;
    UpdateGraphics();
}

void Toggle::UpdateGraphics() {
    if (Graphic* g = onGraphic_.get())
        g->SetEnabled(isOn_);
    if (Graphic* g = offGraphic_.get())
        g->SetEnabled(!isOn_);
}

void Toggle::OnEnable() {
    // The override replaces the base version, so without this call the toggle would never be
    // registered with the UISystem.
    Selectable::OnEnable();
    UpdateGraphics();
}

void Toggle::OnPointerUp(bool click) {
    if (click)
        SetIsOn(!isOn_);
}

void Toggle::Reflect(TypeBuilder<Toggle>& t) {
    ReflectSelectable(t);
    t.Field("isOn", &Toggle::isOn_);
    t.Field("onGraphic", &Toggle::onGraphic_);
    t.Field("offGraphic", &Toggle::offGraphic_);
}

// --- Slider ---------------------------------------------------------------------------------

float Slider::Clamped(float v) const {
    // Authored ends in the wrong order still make a range.
    const float lo = std::min(minValue_, maxValue_);
    const float hi = std::max(minValue_, maxValue_);
    // std::clamp would pass NaN through, and since NaN differs from itself, Set would then see a
    // change every time.
    if (std::isnan(v))
        return lo;
    return std::clamp(v, lo, hi);
}

void Slider::Set(float v, bool notify) {
    v = Clamped(v);
    // Compared after clamping: SetValue(1.5) on a 0-1 slider already at 1 fires nothing.
    const bool changed = v != value_;
    value_ = v;
    UpdateVisuals();
    if (changed && notify)
        onValueChanged.Invoke(v);
}

void Slider::SetValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

void Slider::SetMinValue(float v) {
    minValue_ = v;
    // Moving an end can move the value and fire the event: value 0.2 with a new minimum of 0.5
    // becomes 0.5. If the value still fits, only the fill changes.
    Set(value_, true);
}

void Slider::SetMaxValue(float v) {
    maxValue_ = v;
    Set(value_, true);
}

float Slider::normalizedValue() const {
    const float span = maxValue_ - minValue_;
    if (span == 0.0f)
        return 0.0f;
    // Reversed ends work too: min 10, max 0 and value 2.5 give -7.5 / -10 = 0.75.
    return std::clamp((value_ - minValue_) / span, 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) {
    // NaN maps to minValue_, which with reversed ends is the larger number, unlike in Clamped.
    if (std::isnan(t))
        t = 0.0f;
    Set(minValue_ + (maxValue_ - minValue_) * std::clamp(t, 0.0f, 1.0f), true);
}

void Slider::SetFillRect(RectTransform* r) {
    fillRect_ = r;
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    RectTransform* fill = fillRect_.get();
    if (!fill)
        return;
    // Only the x anchors move. The fill's width is the anchor box plus its sizeDelta.x, so it
    // matches the fraction exactly only when sizeDelta.x is 0.
    fill->SetAnchorMin({0.0f, fill->anchorMin().y});
    fill->SetAnchorMax({normalizedValue(), fill->anchorMax().y});
}

void Slider::RefreshVisuals() {
    // Clamps without an event, unlike Set with notify.
    value_ = Clamped(value_);
    UpdateVisuals();
}

void Slider::SetFromPointer(float x) {
    // The fill's parent is measured rather than the fill, whose own width follows the value.
    const RectTransform* area = rectTransform();
    if (const RectTransform* fill = fillRect_.get())
        if (const Transform* parent = fill->transform()->parent())
            if (const auto* parentRect = parent->gameObject()->GetComponent<RectTransform>())
                area = parentRect;
    if (!area)
        return;
    const Rect r = area->ScreenRect();
    // Both sides are in screen pixels: an area at x 100, 400 wide, turns a pointer at 200 into
    // 0.25. Positions beyond the edges are clamped to the ends.
    SetNormalizedValue(r.width > 0.0f ? (x - r.x) / r.width : 0.0f);
}

void Slider::OnPointerDown(float x, float /*y*/) {
    SetFromPointer(x);
}
void Slider::OnPointerDrag(float x, float /*y*/) {
    SetFromPointer(x);
}

void Slider::Awake() {
    value_ = Clamped(value_);
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    // Repeated after Awake because the value or range may have changed through the reflected
    // fields since; no event fires.
    value_ = Clamped(value_);
    UpdateVisuals();
}

void Slider::Reflect(TypeBuilder<Slider>& t) {
    ReflectSelectable(t);
    t.Field("minValue", &Slider::minValue_);
    t.Field("maxValue", &Slider::maxValue_);
    t.Field("value", &Slider::value_);
    t.Field("fillRect", &Slider::fillRect_);
}

}  // namespace engine::ui
