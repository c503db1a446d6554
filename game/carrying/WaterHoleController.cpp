#include "game/carrying/WaterHoleController.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "game/carrying/WoodPlacer.hpp"

namespace Quorvel {

void WaterHoleController::Reflect(engine::TypeBuilder<WaterHoleController>& t) {
    // Falls are judged only while the character is inside the volume: one that ends above the
    // sink line lets a falling character drop out of it and fall for ever.
    t.TreeHolds<engine::Collider>(
        "a trigger volume reaching below y = -3", "", [](const engine::Collider& c) {
            return c.isTrigger() && c.bounds().min().y < WoodPlacer::SinkHeight;
        });
}

void WaterHoleController::OnTriggerEnter(engine::Collider* other) {
    if (WoodPlacer* placer = WoodPlacer::OfPlayerCollider(other))
        placer->StartPlacingWood();
}

void WaterHoleController::OnTriggerStay(engine::Collider* other) {
    if (WoodPlacer* placer = WoodPlacer::OfPlayerCollider(other))
        placer->PlaceWood();
}

void WaterHoleController::OnTriggerExit(engine::Collider* other) {
    if (WoodPlacer* placer = WoodPlacer::OfPlayerCollider(other))
        placer->ExitPlacingWood();
}

}  // namespace Quorvel
