/*
 * Spawns a copy of a text template, writes a signed score on it and hands it to a tween sequence
 * that ends by destroying it. CreateFlier does all the work in one call, and the caller gets an
 * object that lives for about half a second, so the returned pointer must not be kept beyond that.
 */
#include "game/presentation/TextFlierManager.hpp"

#include "engine/core/reflect/Registry.hpp"

#include <string>

#include "engine/core/Engine.hpp"
#include "engine/fx/TextMesh.hpp"
#include "engine/platform/Debug.hpp"
#include "engine/tween/Tween.hpp"

namespace Quorvel {

namespace {
constexpr float FadeInDuration = 0.3f;
constexpr float RiseDuration = 0.5f;
constexpr float RiseHeight = 0.2f;

// Only the plus sign has to be added, as negative numbers bring their own: 5 gives "+5", 0 gives
// "+0" and -3 gives "-3".
std::string ScoreText(int score) {
    return score >= 0 ? "+" + std::to_string(score) : std::to_string(score);
}
}  // namespace

void TextFlierManager::Reflect(engine::TypeBuilder<TextFlierManager>& t) {
    t.Field("_flyerTextPrefab", &TextFlierManager::_flyerTextPrefab)
        .Required()
        .TargetHolds<engine::TextMesh>("a TextMesh (the flier's text)");
    t.Command("Test", &TextFlierManager::Test);
}

engine::GameObject* TextFlierManager::CreateFlier(const engine::Vector3& position, int score,
                                                  engine::Transform* parent) {
    engine::GameObject* flier = engine::Instantiate(_flyerTextPrefab->gameObject());
    engine::Transform* flierTransform = flier->transform();
    flierTransform->SetPosition(position);
    flierTransform->SetParent(parent, true);

    engine::TextMesh* label = flier->GetComponentInChildren<engine::TextMesh>();
    // The copy already exists at this point, so it is destroyed before returning null; otherwise a
    // blank flier would stay in the scene.
    if (!label) {
        engine::Debug::LogError("The flier template '" + _flyerTextPrefab->gameObject()->name() +
                                "' has no 3D text label");
        engine::Destroy(flier);
        return nullptr;
    }
    label->SetText(ScoreText(score));

    engine::tween::Sequence sequence = engine::tween::NewSequence();
    // Made transparent first, because the fade runs from the current alpha up to 1.
    label->SetAlpha(0.0f);
    sequence.Append(engine::tween::DOFade(label, 1.0f, FadeInDuration));
    // Only the height is driven, so the flier keeps travelling with its parent.
    engine::tween::Tween rise =
        engine::tween::DOMoveY(flierTransform, position.y + RiseHeight, RiseDuration);
    // Removal hangs on the rise, the longer of the two: joined to the fade, it starts with it and
    // ends at 0.5 s, after the fade's 0.3 s.
    rise.OnComplete([flier] { engine::Destroy(flier); });
    sequence.Join(rise);
    return flier;
}

void TextFlierManager::Test() {
    CreateFlier(engine::Vector3::zero(), 99, nullptr);
}

}  // namespace Quorvel
