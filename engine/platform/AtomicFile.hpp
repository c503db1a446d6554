#pragma once

#include <filesystem>
#include <string>

namespace engine {

// Replaces `target` with `contents` so that a crash or power loss at any moment leaves either the
// old file or the new one: writes `<target>.tmp` beside it, flushes it to the disk, renames it over
// the target and flushes the folder. The folder must exist. On failure the target is untouched, the
// temporary file is removed, `error` (when given) says what went wrong, and false is returned.
bool WriteFileAtomically(const std::filesystem::path& target, const std::string& contents,
                         std::string* error = nullptr);

// The temporary file WriteFileAtomically uses for `target`.
std::filesystem::path AtomicTempPath(const std::filesystem::path& target);

}  // namespace engine
