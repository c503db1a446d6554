#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/platform/Debug.hpp"
#include "game/GameTypes.hpp"

namespace fuzz {

// The shipped content: BRIDGEWOOD_CONTENT when set, else the source tree's.
inline std::filesystem::path ShippedContent() {
    if (const char* dir = std::getenv("BRIDGEWOOD_CONTENT"))
        return dir;
    return BRIDGEWOOD_SOURCE_CONTENT_DIR;
}

// Every type the shipped content uses, once; the log stays quiet, since every input is meant to
// be refused with messages and the fuzzer's own output is what matters.
inline void SetUpOnce() {
    static const bool done = [] {
        engine::Debug::SetQuiet(true);
        Quorvel::RegisterGameTypes();
        return true;
    }();
    (void)done;
}

}  // namespace fuzz
