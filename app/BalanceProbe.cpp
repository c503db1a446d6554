/*
 * Observes one play through the game's own objects and gathers what happened into PlayFacts. Two
 * paths feed it: the level manager's events, which call OnEnded when the level is won or lost, and
 * Watch, which the caller runs after each frame to poll for the load, the start and the finish
 * line. OnEnded uses the finish frame noted by Watch to tell the two kinds of water apart.
 */
#include "app/BalanceProbe.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/Transform.hpp"
#include "game/carrying/AxeCollectibleController.hpp"
#include "game/carrying/BonusLevelChunkController.hpp"
#include "game/carrying/MultiplierController.hpp"
#include "game/carrying/ScoreManager.hpp"
#include "game/carrying/WaterHoleController.hpp"
#include "game/carrying/WoodPlacer.hpp"
#include "game/core/GameManager.hpp"
#include "game/levels/FinishLineController.hpp"
#include "game/levels/LevelDataProvider.hpp"
#include "game/levels/LevelEnvironment.hpp"
#include "game/levels/LevelManager.hpp"
#include "game/player/PlayerController.hpp"
#include "game/trees/TreeController.hpp"

namespace app {

namespace {

// Below this the character is in the water, not standing on anything.
constexpr float kSunkHeight = -1.0f;

// Null when there is no level manager or it has no level loaded, so callers must check it.
engine::GameObject* LoadedLevel() {
    Quorvel::LevelManager* levels = Quorvel::LevelManager::Instance();
    Quorvel::LevelEnvironment* level = levels ? levels->CurrentLevelEnvironment() : nullptr;
    return level ? level->gameObject() : nullptr;
}

}  // namespace

BalanceProbe::BalanceProbe(engine::Engine& engine) : engine_(engine) {
    // The level manager must exist by now, so the scene has to be loaded first; without it OnEnded
    // is never called and a play runs to its frame limit.
    if (Quorvel::LevelManager* levels = Quorvel::LevelManager::Instance()) {
        completed_ = levels->LevelUpEvent.Subscribe([this](int) { OnEnded(true); });
        failed_ = levels->LevelFailedEvent.Subscribe([this](int) { OnEnded(false); });
    }
}

BalanceProbe::~BalanceProbe() = default;

int BalanceProbe::LevelCount() const {
    auto* provider = engine_.FindObjectOfType<Quorvel::LevelDataProvider>(true);
    return provider ? static_cast<int>(provider->_levelData.size()) : 0;
}

LevelFacts BalanceProbe::Level() const {
    LevelFacts facts;
    engine::GameObject* root = LoadedLevel();
    if (!root)
        return facts;
    facts.name = root->name();
    facts.trees = static_cast<int>(root->GetComponentsInChildren<Quorvel::TreeController>().size());
    facts.axes =
        static_cast<int>(root->GetComponentsInChildren<Quorvel::AxeCollectibleController>().size());
    // With no finish line practically every hole counts; with one at z = 100, a hole at 40 counts
    // and one at 120 does not.
    float finishZ = 1e30f;
    if (auto* finish = root->GetComponentInChildren<Quorvel::FinishLineController>())
        finishZ = finish->transform()->position().z;
    for (auto* water : root->GetComponentsInChildren<Quorvel::WaterHoleController>())
        if (water->transform()->position().z < finishZ)
            ++facts.holes;
    return facts;
}

void BalanceProbe::Watch() {
    if (facts_.loadFrame < 0 && LoadedLevel())
        facts_.loadFrame = engine::Time::frameCount();
    // Once the line is crossed or the play has ended, the start and finish facts must stay as they
    // are.
    if (facts_.finishFrame >= 0 || facts_.ended)
        return;
    Quorvel::GameManager* game = Quorvel::GameManager::Instance();
    if (!game)
        return;
    if (facts_.startFrame < 0 && game->CurrentGameState() == Quorvel::GameState::Started)
        facts_.startFrame = engine::Time::frameCount();
    if (game->CurrentGameState() != Quorvel::GameState::Bonus)
        return;
    facts_.finishFrame = engine::Time::frameCount();
    if (Quorvel::ScoreManager* score = Quorvel::ScoreManager::Instance())
        facts_.woodAtFinish = score->WoodCount();
}

void BalanceProbe::OnEnded(bool completed) {
    // Only the first result counts; later events must not overwrite it.
    if (facts_.ended)
        return;
    facts_.ended = true;
    facts_.completed = completed;
    facts_.resultFrame = engine::Time::frameCount();
    auto* placer = engine_.FindObjectOfType<Quorvel::WoodPlacer>();
    if (!completed) {
        Quorvel::PlayerController* player = Quorvel::PlayerController::Instance();
        // Either sign is enough: the placer reports it, or the player is below -1, as at y = -1.5.
        facts_.sank = (placer && placer->HasSinked()) ||
                      (player && player->transform()->position().y < kSunkHeight);
        facts_.sankInBonus = facts_.sank && facts_.finishFrame >= 0;
        return;
    }
    engine::GameObject* root = LoadedLevel();
    engine::Transform* gate = placer ? placer->Multiplier() : nullptr;
    auto* chunk =
        root ? root->GetComponentInChildren<Quorvel::BonusLevelChunkController>() : nullptr;
    // The gate stays 0, which the report prints as x0.
    if (!gate || !chunk)
        return;
    // Gates are numbered by their place in the list, so a match at i = 2 gives gate 3. The
    // placer's transform may be the gate's own or one above or below it.
    for (size_t i = 0; i < chunk->_multipliers.size(); ++i) {
        Quorvel::MultiplierController* m = chunk->_multipliers[i].get();
        if (m && (m->transform() == gate || gate->IsChildOf(m->transform()) ||
                  m->transform()->IsChildOf(gate))) {
            facts_.gate = static_cast<int>(i) + 1;
            return;
        }
    }
}

}  // namespace app
