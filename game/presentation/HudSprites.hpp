#pragma once

namespace Quorvel {

// The HUD's pictures, by the names the scene's images use: "wood" (a log lying down), "axe",
// "vibration_on" and "vibration_off" (a phone, shaking or struck through). Safe to call twice.
void RegisterHudSprites();

}  // namespace Quorvel
