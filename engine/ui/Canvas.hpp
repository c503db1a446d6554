#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/ui/UIBehaviour.hpp"
#include "engine/ui/UIMath.hpp"

namespace engine::ui {

// A screen-space overlay: the root of a UI tree, covering the whole screen and drawn over the
// world. Its units are scaled from a reference resolution: scale = 2^lerp(log2(screen width /
// reference width), log2(screen height / reference height), matchWidthOrHeight), so 0 keeps the
// reference width across the screen, 1 the reference height. At 540 x 960 a 1080 x 1920 canvas
// is half a pixel per unit whatever the match. Canvases draw by sortOrder (higher on top), equal
// orders in the order they were enabled. A Canvas below another canvas's objects starts a tree
// of its own (the outer canvas neither draws it nor hit-tests it).
class Canvas final : public UIBehaviour {
public:
    Canvas() : UIBehaviour(Kind::Canvas) {}

    int sortOrder() const { return sortOrder_; }
    void SetSortOrder(int order) { sortOrder_ = order; }
    const Vector2& referenceResolution() const { return referenceResolution_; }
    void SetReferenceResolution(const Vector2& r) { referenceResolution_ = r; }
    float matchWidthOrHeight() const { return matchWidthOrHeight_; }
    void SetMatchWidthOrHeight(float m) { matchWidthOrHeight_ = m; }

    // Pixels per canvas unit for the engine's current screen size.
    float scaleFactor() const;
    // The canvas's size in canvas units (the screen divided by the scale factor).
    Vector2 size() const;

    void OnEnable() override;
    void OnDisable() override;
    static void Reflect(TypeBuilder<Canvas>& t);

private:
    int sortOrder_ = 0;
    Vector2 referenceResolution_{1080.0f, 1920.0f};
    float matchWidthOrHeight_ = 0.0f;
};

// Fades and switches off a whole subtree: alpha multiplies the colours of every graphic below
// (nested groups multiply); interactable false makes every widget below refuse input;
// blocksRaycasts false makes every graphic below invisible to hit tests.
class CanvasGroup final : public UIBehaviour {
public:
    CanvasGroup() : UIBehaviour(Kind::CanvasGroup) {}

    float alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = a; }
    bool interactable() const { return interactable_; }
    void SetInteractable(bool v) { interactable_ = v; }
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool v) { blocksRaycasts_ = v; }

    static void Reflect(TypeBuilder<CanvasGroup>& t);

private:
    float alpha_ = 1.0f;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
};

}  // namespace engine::ui
