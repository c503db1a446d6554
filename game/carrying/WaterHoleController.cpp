#include "game/carrying/WaterHoleController.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "game/carrying/WoodPlacer.hpp"

namespace Quorvel {

void WaterHoleController::Reflect(engine::TypeBuilder<WaterHoleController>&) {}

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
