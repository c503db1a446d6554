#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <utility>
#include "engine/core/Color.hpp"
#include "engine/core/Component.hpp"
#include "engine/core/Event.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UIBehaviour.hpp"
#include "engine/ui/UIMath.hpp"

namespace engine::ui {

// How a widget shows its state on its target graphic.
enum class Transition : uint8_t { None, ColorTint };

}  // namespace engine::ui

template <>
struct engine::EnumNames<engine::ui::Transition> {
    using T = engine::ui::Transition;
    static constexpr std::pair<T, const char*> values[] = {{T::None, "None"},
                                                           {T::ColorTint, "ColorTint"}};
};

namespace engine::ui {

// A call bound in content: on a click, the registered command `method` of the component
// `target` runs (e.g. {"target": "UI:UIController", "method": "OnReplayBtnClick"}).
struct UICall {
    Ref<Component> target;
    std::string method;
    static void Reflect(RecordBuilder<UICall>& r);
    // Runs the call; logs an error when the target is gone or has no such command.
    void Invoke() const;
};

// Base of the widgets that take the pointer. The pointer reaches one through a raycast target
// graphic on its object or below it. A widget refuses input while it is not interactable, or a
// canvas group above it is not. With the ColorTint transition the target graphic (by default
// the first graphic on the widget's object) is drawn multiplied by pressedColor while a press
// that began on the widget is over it, and by disabledColor while it refuses input.
class Selectable : public UIBehaviour {
public:
    bool interactable() const { return interactable_; }
    void SetInteractable(bool v) { interactable_ = v; }
    // interactable, active and enabled, and no canvas group above says otherwise.
    bool IsInteractable() const;
    // A press that began on this widget is held over it.
    bool IsPressed() const { return pressed_ && pointerInside_; }

    Transition transition() const { return transition_; }
    void SetTransition(Transition t) { transition_ = t; }
    const Color& normalColor() const { return normalColor_; }
    void SetNormalColor(const Color& c) { normalColor_ = c; }
    const Color& pressedColor() const { return pressedColor_; }
    void SetPressedColor(const Color& c) { pressedColor_ = c; }
    const Color& disabledColor() const { return disabledColor_; }
    void SetDisabledColor(const Color& c) { disabledColor_ = c; }
    // The graphic tinted; when unset, the first graphic on this object.
    Graphic* targetGraphic() const;
    void SetTargetGraphic(Graphic* g) { targetGraphic_ = g; }
    RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }

    void OnEnable() override;
    void OnDisable() override;

protected:
    explicit Selectable(Transition defaultTransition)
        : UIBehaviour(Kind::Selectable), transition_(defaultTransition) {}
    template <class T>
    static void ReflectSelectable(TypeBuilder<T>& t) {
        t.Field("interactable", &T::interactable_);
        t.Field("transition", &T::transition_);
        t.Field("normalColor", &T::normalColor_);
        t.Field("pressedColor", &T::pressedColor_);
        t.Field("disabledColor", &T::disabledColor_);
        t.Field("targetGraphic", &T::targetGraphic_);
    }

    // Pointer positions in screen pixels. Down and Drag come only while interactable.
    virtual void OnPointerDown(float /*x*/, float /*y*/) {}
    virtual void OnPointerDrag(float /*x*/, float /*y*/) {}
    // `click`: released over this widget, the press having begun on it, still interactable.
    virtual void OnPointerUp(bool /*click*/) {}
    // Brings what shows the value (fill, on/off graphics) in line with it, once per frame.
    virtual void RefreshVisuals() {}

private:
    friend class UISystem;
    bool interactable_ = true;
    Transition transition_;
    Color normalColor_ = Color::white();
    Color pressedColor_{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor_{0.78f, 0.78f, 0.78f, 0.5f};
    Ref<Graphic> targetGraphic_;
    bool pressed_ = false;
    bool pointerInside_ = false;
};

// Fires onClick when a press that began on it is released over it (so the pointer is already up
// when the handlers run). The content-bound calls run first, then the subscribers.
class Button final : public Selectable {
public:
    Button() : Selectable(Transition::ColorTint) {}

    Event<> onClick;
    std::vector<UICall>& onClickCalls() { return onClickCalls_; }
    // A click from code (automated play, tools), when interactable.
    void Press();

    static void Reflect(TypeBuilder<Button>& t);

protected:
    void OnPointerUp(bool click) override;

private:
    std::vector<UICall> onClickCalls_;
};

// A switch flipped by a click. onValueChanged carries the new value; it fires only on a change
// made by a click or SetIsOn, never on SetIsOnWithoutNotify. The on graphic is enabled while on,
// the off graphic while off (either may be unset).
class Toggle final : public Selectable {
public:
    Toggle() : Selectable(Transition::ColorTint) {}

    Event<bool> onValueChanged;
    bool isOn() const { return isOn_; }
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);
    Graphic* onGraphic() const { return onGraphic_.get(); }
    void SetOnGraphic(Graphic* g);
    Graphic* offGraphic() const { return offGraphic_.get(); }
    void SetOffGraphic(Graphic* g);

    void OnEnable() override;
    static void Reflect(TypeBuilder<Toggle>& t);

protected:
    void OnPointerUp(bool click) override;
    void RefreshVisuals() override { UpdateGraphics(); }

private:
    void UpdateGraphics();
    bool isOn_ = true;
    Ref<Graphic> onGraphic_;
    Ref<Graphic> offGraphic_;
};

// A value held in [minValue, maxValue] (0-1 by default), shown by stretching the fill rect from
// the left of its parent's rect to the value's fraction (its anchorMin.x 0, anchorMax.x the
// normalised value). When interactable, a press or drag sets the value from the pointer's x
// across the fill rect's parent rect (or the slider's own rect without a fill rect).
// onValueChanged fires on each change made by SetValue or the pointer.
class Slider final : public Selectable {
public:
    Slider() : Selectable(Transition::None) {}

    Event<float> onValueChanged;
    float value() const { return value_; }
    // Clamped into the range; a value that is not a number counts as the minimum.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float minValue() const { return minValue_; }
    void SetMinValue(float v);
    float maxValue() const { return maxValue_; }
    void SetMaxValue(float v);
    // (value - min) / (max - min), 0 for an empty range.
    float normalizedValue() const;
    void SetNormalizedValue(float t);
    RectTransform* fillRect() const { return fillRect_.get(); }
    void SetFillRect(RectTransform* r);

    void Awake() override;
    void OnEnable() override;
    static void Reflect(TypeBuilder<Slider>& t);

protected:
    void OnPointerDown(float x, float y) override;
    void OnPointerDrag(float x, float y) override;
    void RefreshVisuals() override;

private:
    float Clamped(float v) const;
    void Set(float v, bool notify);
    void SetFromPointer(float x);
    void UpdateVisuals();
    float minValue_ = 0.0f;
    float maxValue_ = 1.0f;
    float value_ = 0.0f;
    Ref<RectTransform> fillRect_;
};

}  // namespace engine::ui
