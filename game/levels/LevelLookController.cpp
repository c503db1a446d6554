/*
 * Start records the camera's sky and the colour of each material the looks name, before a look has
 * changed them. Update then watches for a different current level, picks a look by level number
 * and has Apply lay it over that level. Apply puts the recorded colours back first, so one look
 * never builds on another. Start must come before the first Update, which does nothing without the
 * level manager fetched there.
 */
#include "game/levels/LevelLookController.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.hpp"
#include "engine/core/reflect/Registry.hpp"
#include "game/levels/LevelEnvironment.hpp"
#include "game/levels/LevelManager.hpp"

namespace Quorvel {

void MaterialColor::Reflect(engine::RecordBuilder<MaterialColor>& r) {
    r.Field("material", &MaterialColor::material).Required();
    r.Field("color", &MaterialColor::color);
}

void LevelLook::Reflect(engine::TypeBuilder<LevelLook>& t) {
    t.Field("firstLevel", &LevelLook::firstLevel).Min(1);
    t.Field("lastLevel", &LevelLook::lastLevel).Min(0);
    t.Field("skyColor", &LevelLook::skyColor);
    t.Field("materialColors", &LevelLook::materialColors);
    t.Field("scenery", &LevelLook::scenery);
    // Apply divides by this length, so it must stay above zero.
    t.Field("sceneryLength", &LevelLook::sceneryLength).Min(1);
    t.Field("sceneryBeyondFinish", &LevelLook::sceneryBeyondFinish).Min(0);
}

void LevelLookController::Reflect(engine::TypeBuilder<LevelLookController>& t) {
    t.Field("_looks", &LevelLookController::_looks);
    t.Field("_camera", &LevelLookController::_camera);
}

void LevelLookController::Start() {
    _levelManager = LevelManager::Instance();
    if (_camera)
        _authoredSky = _camera->backgroundColor;
    for (const engine::Ref<LevelLook>& look : _looks) {
        if (!look)
            continue;
        for (const MaterialColor& mc : look->materialColors) {
            if (!mc.material)
                continue;
            // A material named by several looks gets a single entry, so restoring sets it once.
            const bool known = std::any_of(
                _authoredColors.begin(), _authoredColors.end(),
                [&](const AuthoredColor& a) { return a.material.get() == mc.material.get(); });
            if (!known)
                _authoredColors.push_back({mc.material, mc.material->color()});
        }
    }
}

// A level is loaded by the level manager at any moment (launch, replay, next level); the look
// follows on the frame it shows up.
void LevelLookController::Update() {
    if (!_levelManager)
        return;
    LevelEnvironment* level = _levelManager->CurrentLevelEnvironment();
    if (!level || level == _lookedLevel.get())
        return;
    // Remembered even when no look covers the level, so the search is not repeated every frame.
    _lookedLevel = level;
    Apply(LookFor(_levelManager->CurrentLevelIndex() + 1), *level);
}

// List order settles overlaps: with ranges 1 to 10 and then 5 to 0 (open), level 7 gets the first
// look and level 11 the second.
const LevelLook* LevelLookController::LookFor(int levelNumber) const {
    for (const engine::Ref<LevelLook>& look : _looks)
        if (look && look->Covers(levelNumber))
            return look.get();
    return nullptr;
}

void LevelLookController::RestoreAuthoredColors() {
    for (const AuthoredColor& a : _authoredColors)
        if (a.material)
            a.material->SetColor(a.color);
    if (_camera)
        _camera->backgroundColor = _authoredSky;
}

void LevelLookController::Apply(const LevelLook* look, LevelEnvironment& level) {
    // Done before the null check so that a level without a look also loses the previous look's
    // colours.
    RestoreAuthoredColors();
    if (!look)
        return;
    if (_camera)
        _camera->backgroundColor = look->skyColor;
    for (const MaterialColor& mc : look->materialColors)
        if (mc.material)
            mc.material->SetColor(mc.color);
    if (!look->scenery)
        return;
    // From one length behind the start to the end; what of the last copy lies past the end
    // (over the bonus water) is left out.
    const float end = std::max(level.InitialOffsetZ(), 0.0f) + look->sceneryBeyondFinish;
    // With the finish 100 away, 80 beyond it and a length of 40, end is 180 and 1 + ceil(4.5)
    // gives 6 copies, placed from -40 to 160.
    const int copies =
        std::min(MaxSceneryCopies, 1 + static_cast<int>(std::ceil(end / look->sceneryLength)));
    engine::Transform* parent = level.transform();
    for (int i = 0; i < copies; ++i) {
        engine::GameObject* piece = engine::Instantiate(look->scenery.get(), parent);
        if (!piece)
            break;
        const float z = look->sceneryLength * static_cast<float>(i - 1);
        piece->transform()->SetLocalPosition({0.0f, 0.0f, z});
        // Only a child's own position is tested, so one that starts before the end stays whole
        // even if its shape reaches past it.
        for (engine::Transform* child : piece->transform()->children())
            if (z + child->localPosition().z > end)
                engine::Destroy(child->gameObject());
    }
}

}  // namespace Quorvel
