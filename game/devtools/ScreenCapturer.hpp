#pragma once

#include <filesystem>
#include <string>

#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"

namespace Quorvel {

// Takes one screenshot each time `shoot` is set, at the end of that frame, into "ScreenShots/"
// in the game's data folder as prefix_WIDTHxHEIGHT.png. A second shot of the same prefix and size
// overwrites the first.
class ScreenCapturer : public engine::MonoBehaviour {
public:
    static void Reflect(engine::TypeBuilder<ScreenCapturer>& t);

    void Update() override;

    // "ScreenShots/" + prefix + "_" + width + "x" + height + ".png". The prefix is authored or
    // typed in the development view, so everything but letters, digits, '-' and '_' becomes '_'
    // and it is cut to 64 characters: the name cannot climb out of the folder or name a device.
    static std::string FileName(const std::string& prefix, int width, int height);
    // Where FileName lands: inside the data folder.
    static std::filesystem::path FilePath(const std::string& prefix, int width, int height);

    bool shoot = false;
    std::string prefix;

private:
    engine::Routine CaptureAtEndOfFrame();
};

}  // namespace Quorvel
