#pragma once

#include <string>

namespace Quorvel {

class CopyToClipboardExtension {
public:
    // Puts `s` on the system clipboard (in memory in headless runs).
    static void CopyToClipboard(const std::string& s);
};

}  // namespace Quorvel
