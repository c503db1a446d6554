/*
 * Replaces a file's contents in one step and takes folder locks, both on plain POSIX calls. A
 * write runs in a fixed order: resolve links, create a temporary file beside the target, write,
 * flush, close, rename, then flush the folder. Any failure up to the rename goes through one
 * lambda that fills in the message and removes the temporary file. The name builder and the name
 * check must agree on one pattern, so change them together.
 */
#include "engine/platform/AtomicFile.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace engine {

namespace {

// Takes the error number as an argument because building the strings could overwrite errno.
std::string Describe(const char* step, const std::filesystem::path& path, int err) {
    return std::string(step) + " '" + path.string() + "': " + std::strerror(err);
}

// Loops because write may accept only part of the data; empty contents succeed without a call. On
// false, errno still holds the reason.
bool WriteAll(int fd, const std::string& contents) {
    const char* data = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

int FsyncRetrying(int fd) {
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result;
}

}  // namespace

// `<target>.<pid>-<n>.tmp`: its own name for every write of every process, so no writer can
// truncate or rename another's half-written file.
static std::filesystem::path UniqueTempPath(const std::filesystem::path& target) {
    static std::atomic<unsigned long> counter{0};
    std::filesystem::path temp = target;
    // += extends the file name rather than adding a path component, so the file stays in the
    // target's folder: save.json in process 812 first gives save.json.812-1.tmp.
    temp += "." + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".tmp";
    return temp;
}

bool IsAtomicTempPath(const std::filesystem::path& target, const std::filesystem::path& candidate) {
    // Compares the paths as spelled, without touching the disk: ./a and a have different parents
    // here.
    if (candidate.parent_path() != target.parent_path()) {
        return false;
    }
    const std::string name = candidate.filename().string();
    const std::string base = target.filename().string();
    // Returning here also keeps the subtraction below from wrapping: this name is one character
    // shorter than base, two dots and tmp.
    if (name == base + ".tmp") {
        return true;
    }
    if (!name.starts_with(base + ".") || !name.ends_with(".tmp")) {
        return false;
    }
    // For base save.json and name save.json.812-3.tmp: 19 - 9 - 5 = 5 characters, 812-3.
    const std::string middle = name.substr(base.size() + 1, name.size() - base.size() - 5);
    const size_t dash = middle.find('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 == middle.size()) {
        return false;
    }
    // A second dash fails here too, as only the first one is exempt from the digit test.
    for (size_t i = 0; i < middle.size(); ++i) {
        if (i != dash && (middle[i] < '0' || middle[i] > '9')) {
            return false;
        }
    }
    return true;
}

FolderLock::FolderLock(const std::filesystem::path& folder, int waitMs) {
    const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : folder;
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = Describe("cannot open", dir, errno);
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        // Non-blocking, so the deadline can be kept; the first try comes before any deadline
        // check, so a wait of 0 still tries once.
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return;
        }
        const int err = errno;
        if (err == EINTR) {
            continue;
        }
        if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            error_ = err == EWOULDBLOCK ? "another process holds the lock on '" + dir.string() + "'"
                                        : Describe("cannot lock", dir, err);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) {
        ::close(fd_);  // also lets go of the lock
    }
}

// A link is written through: the file it leads to is replaced and the link stays a link. One
// that leads nowhere is replaced as a plain file.
static std::filesystem::path ThroughLinks(const std::filesystem::path& target) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(target, ec)) {
        return target;
    }
    // Resolving first puts the temporary file in the real file's folder, since rename cannot cross
    // file systems.
    const std::filesystem::path resolved = std::filesystem::canonical(target, ec);
    return ec ? target : resolved;
}

bool WriteFileAtomically(const std::filesystem::path& link, const std::string& contents,
                         std::string* error) {
    const std::filesystem::path target = ThroughLinks(link);
    const std::filesystem::path temp = UniqueTempPath(target);
    bool created = false;
    auto fail = [&](const char* step, const std::filesystem::path& path, int err) {
        if (error != nullptr) {
            *error = Describe(step, path, err);
        }
        if (created) {
            ::unlink(temp.c_str());
        }
        return false;
    };

    // O_EXCL refuses an existing name; created is still false then, so fail leaves that file
    // alone.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return fail("cannot create", temp, errno);
    }
    created = true;
    if (!WriteAll(fd, contents)) {
        // Saved first, since close may change errno.
        const int err = errno;
        ::close(fd);
        return fail("cannot write", temp, err);
    }
    // Must precede the rename, or a power loss could leave the new name on incomplete data.
    if (FsyncRetrying(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return fail("cannot flush", temp, err);
    }
    if (::close(fd) != 0) {
        return fail("cannot close", temp, errno);
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        return fail("cannot rename over", target, errno);
    }

    // The rename is only durable once the folder's entry is on the disk too. A failure here leaves
    // a complete file in place, so it is not reported as a failed write.
    std::filesystem::path dir = target.parent_path();
    // A bare file name has no parent path; its folder is the current one.
    if (dir.empty()) {
        dir = ".";
    }
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        FsyncRetrying(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace engine
