/*
 * Fills the engine's type registry with the component classes that the game's scenes and templates
 * are built from, each game class under a text name. RegisterGameTypes runs the engine groups
 * first, then registers some game classes directly and leaves others to the group functions of
 * GameTypeGroups.hpp. Both ways end in the one registry behind Registry::Instance. The
 * requiredInScene mark is set on the entry that Register returns, so it has to be chained to the
 * registration of the class it is meant for.
 */
#include "game/GameTypes.hpp"

#include "engine/anim/AnimatorSystem.hpp"
#include "engine/core/reflect/CoreTypes.hpp"
#include "engine/core/reflect/Registry.hpp"
#include "engine/fx/FxSystem.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/ui/UISystem.hpp"
#include "game/GameTypeGroups.hpp"
#include "game/analytics/AnalyticsManager.hpp"
#include "game/analytics/PublisherAnalyticsHandler.hpp"
#include "game/analytics/RetentionAnalytics.hpp"
#include "game/carrying/BagController.hpp"
#include "game/carrying/ScoreManager.hpp"
#include "game/core/GameManager.hpp"
#include "game/levels/FinishLineController.hpp"
#include "game/levels/LevelDataProvider.hpp"
#include "game/levels/LevelEnvironment.hpp"
#include "game/levels/LevelLoader.hpp"
#include "game/levels/LevelLook.hpp"
#include "game/levels/LevelLookController.hpp"
#include "game/levels/LevelManager.hpp"
#include "game/player/AbstractInputController.hpp"
#include "game/player/AutoplayInputController.hpp"
#include "game/player/CameraFollower.hpp"
#include "game/player/GravityController.hpp"
#include "game/player/MouseInputController.hpp"
#include "game/player/PlayerAnimController.hpp"
#include "game/player/PlayerController.hpp"
#include "game/player/PlayerMovement.hpp"
#include "game/player/PointerHelper.hpp"
#include "game/player/RandomInputController.hpp"
#include "game/presentation/HudSprites.hpp"
#include "game/presentation/LevelProgressController.hpp"
#include "game/presentation/TextFlierManager.hpp"
#include "game/presentation/TweenManualUpdater.hpp"
#include "game/presentation/UIController.hpp"
#include "game/presentation/VibrationManager.hpp"

namespace Quorvel {

void RegisterGameTypes() {
    // Engine groups go in ahead of the game classes, whose own fields point at engine types such
    // as Transform, Collider and Rigidbody.
    engine::RegisterCoreTypes();
    engine::RegisterPhysicsTypes();
    engine::RegisterUiTypes();
    engine::RegisterFxTypes();
    engine::RegisterAnimTypes();
    RegisterHudSprites();

    // Group functions fetch this same instance themselves, as RegisterCarryingTypes does, so they
    // need no registry passed in.
    engine::Registry& r = engine::Registry::Instance();
    // The scene-wide managers, the player root and the camera are looked up by every part of the
    // game: a scene without one is refused when content is loaded, instead of crashing in play.
    // Game flow and levels.
    r.Register<GameManager>("GameManager").requiredInScene = true;
    r.Register<LevelManager>("LevelManager").requiredInScene = true;
    r.Register<LevelDataProvider>("LevelDataProvider").requiredInScene = true;
    r.Register<LevelLoader>("LevelLoader").requiredInScene = true;
    // Unlike the four entries above, this one leaves requiredInScene alone, so that check does not
    // refuse a scene without it.
    r.Register<LevelEnvironment>("LevelEnvironment");
    r.Register<FinishLineController>("FinishLineController");
    // How each range of levels looks.
    r.Register<LevelLook>("LevelLook");
    r.Register<LevelLookController>("LevelLookController");
    // The character and the camera.
    r.Register<PlayerController>("PlayerController").requiredInScene = true;
    // CollectibleRotationManager takes its camera from CameraFollower::Instance in Start, and its
    // Update returns at once without one, so pickups would stand still.
    r.Register<CameraFollower>("CameraFollower").requiredInScene = true;
    r.Register<MouseInputController>("MouseInputController");
    r.Register<RandomInputController>("RandomInputController");
    r.Register<AutoplayInputController>("AutoplayInputController");
    r.Register<AbstractInputController>("AbstractInputController");
    r.Register<PointerHelper>("PointerHelper");
    r.Register<PlayerMovement>("PlayerMovement");
    r.Register<GravityController>("GravityController");
    r.Register<PlayerAnimController>("PlayerAnimController");
    // Carrying.
    r.Register<ScoreManager>("ScoreManager").requiredInScene = true;
    r.Register<BagController>("BagController");
    // Adds the two collectors, the axe pickup and the pickup spinner, none of them marked
    // required.
    RegisterCarryingTypes();
    RegisterBridgeTypes();
    // Trees and chopping.
    RegisterTreeTypes();
    // Presentation.
    r.Register<UIController>("UIController").requiredInScene = true;
    r.Register<LevelProgressController>("LevelProgressController");
    r.Register<TextFlierManager>("TextFlierManager").requiredInScene = true;
    r.Register<VibrationManager>("VibrationManager").requiredInScene = true;
    r.Register<TweenManualUpdater>("TweenManualUpdater");
    // Analytics.
    r.Register<AnalyticsManager>("AnalyticsManager").requiredInScene = true;
    r.Register<PublisherAnalyticsHandler>("PublisherAnalyticsHandler");
    // The first launch date is stored by this component's Start, so retention days count from the
    // first launch in which it runs.
    r.Register<RetentionAnalytics>("RetentionAnalytics");
    // Authoring tools.
    RegisterDevToolsTypes();
}

}  // namespace Quorvel
