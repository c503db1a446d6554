/*
 * Tells whether the pointer is over the UI, answering false when nothing touches the screen.
 */
#include "game/player/PointerHelper.hpp"

#include "engine/core/Input.hpp"
#include "engine/ui/UISystem.hpp"

namespace Quorvel {

bool PointerHelper::IsPointerOverUIObject() {
    if (engine::Input::touchCount() == 0)
        return false;
    return engine::ui::IsPointerOverUI();
}

}  // namespace Quorvel
