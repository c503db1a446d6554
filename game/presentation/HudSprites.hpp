#pragma once

namespace Quorvel {

// The HUD's pictures, by the names the scene's images use: "wood" (a log lying down), "axe",
// "vibration_on" and "vibration_off" (a phone, shaking or struck through), and the game-over
// causes "broken_axe" (the handle snapped) and "water" (a drop over waves), and the tutorial's
// "finger" (a hand pointing up). Safe to call twice.
void RegisterHudSprites();

}  // namespace Quorvel
