/*
 * Passes the text straight to the engine's clipboard and keeps no copy.
 */
#include "game/devtools/CopyToClipboardExtension.hpp"

#include "engine/render/Capture.hpp"

namespace Quorvel {

void CopyToClipboardExtension::CopyToClipboard(const std::string& s) {
    engine::Clipboard::SetText(s);
}

}  // namespace Quorvel
