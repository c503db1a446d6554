#include "engine/platform/AtomicFile.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace engine {

namespace {

std::string Describe(const char* step, const std::filesystem::path& path, int err) {
    return std::string(step) + " '" + path.string() + "': " + std::strerror(err);
}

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

std::filesystem::path AtomicTempPath(const std::filesystem::path& target) {
    std::filesystem::path temp = target;
    temp += ".tmp";
    return temp;
}

bool WriteFileAtomically(const std::filesystem::path& target, const std::string& contents,
                         std::string* error) {
    const std::filesystem::path temp = AtomicTempPath(target);
    auto fail = [&](const char* step, const std::filesystem::path& path, int err) {
        if (error != nullptr) {
            *error = Describe(step, path, err);
        }
        ::unlink(temp.c_str());
        return false;
    };

    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return fail("cannot create", temp, errno);
    }
    if (!WriteAll(fd, contents)) {
        const int err = errno;
        ::close(fd);
        return fail("cannot write", temp, err);
    }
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
