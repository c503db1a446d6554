/*
 * Loads one regular file into a string under a byte limit. The path is opened first, and type and
 * size are then taken from the open descriptor, so checks and reading concern the same file. The
 * reported size only picks the first buffer; the read loop enforces the limit again. The caller's
 * text is replaced only on success.
 */
#include "engine/core/FileRead.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {

namespace {

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "is a folder, not a file";
    if (S_ISFIFO(mode))
        return "is a pipe (FIFO), not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device, not a file";
    if (S_ISSOCK(mode))
        return "is a socket, not a file";
    return "is not a regular file";
}

std::string TooLarge(std::uintmax_t bytes, std::uintmax_t maxBytes) {
    return "is " + std::to_string(bytes) + " bytes, more than the " + std::to_string(maxBytes) +
           " it may hold";
}

}  // namespace

bool ReadRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes, std::string& out,
                     std::string& error) {
    // Non-blocking, so that opening a FIFO nobody writes returns at once instead of waiting.
    int fd;
    // A signal can interrupt the open, which says nothing about the file, so it is tried again.
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = std::string("cannot be opened: ") + std::strerror(errno);
        return false;
    }
    // Closes the descriptor on every return below, and also when a string allocation throws.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = KindOf(st.st_mode);
        return false;
    }
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    if (size > maxBytes) {
        error = TooLarge(size, maxBytes);
        return false;
    }
    // The file may grow while it is read: one byte past the limit is enough to know.
    std::string text;
    text.resize(static_cast<size_t>(size) + 1);
    size_t have = 0;
    for (;;) {
        // A full buffer is not yet the end of the file. With size 10 and limit 12 it starts at 11
        // bytes; once filled it grows to min(13, 22) = 13, and filling that too proves the file
        // exceeds 12.
        if (have == text.size()) {
            if (text.size() > maxBytes) {
                error = TooLarge(text.size(), maxBytes);
                return false;
            }
            text.resize(
                static_cast<size_t>(std::min<std::uintmax_t>(maxBytes + 1, text.size() * 2)));
        }
        const ssize_t got = ::read(fd, text.data() + have, text.size() - have);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = std::string("cannot be read: ") + std::strerror(errno);
            return false;
        }
        if (got == 0)
            break;
        have += static_cast<size_t>(got);
    }
    // Cuts off the unfilled tail, which holds at least the spare byte.
    text.resize(have);
    out = std::move(text);
    return true;
}

}  // namespace engine
