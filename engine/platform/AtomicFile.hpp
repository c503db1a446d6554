#pragma once

#include <filesystem>
#include <string>

namespace engine {

// Replaces `target` with `contents` so that a crash or power loss at any moment leaves either the
// old file or the new one: writes a temporary file of its own beside it (see IsAtomicTempPath),
// flushes it to the disk, renames it over the target and flushes the folder. Two processes
// writing the same target at once each rename a complete file of their own; the last rename wins.
// A target that is a link to a file is written through: that file is replaced, and the link
// kept. The folder must exist. On failure the target is untouched, the temporary file is removed,
// `error` (when given) says what went wrong, and false is returned.
bool WriteFileAtomically(const std::filesystem::path& target, const std::string& contents,
                         std::string* error = nullptr);

// Whether `candidate` is a temporary file WriteFileAtomically makes (or an older release made)
// for `target`.
bool IsAtomicTempPath(const std::filesystem::path& target, const std::filesystem::path& candidate);

// An advisory lock on a folder (flock on the folder itself), held while it lives. Other processes
// that take the same lock wait for it; nothing is ever blocked from reading or writing.
class FolderLock {
public:
    // Tries for up to `waitMs` milliseconds; held() says whether the lock was taken, and error()
    // why not.
    FolderLock(const std::filesystem::path& folder, int waitMs);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return held_; }
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    bool held_ = false;
    std::string error_;
};

}  // namespace engine
