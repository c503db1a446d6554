/*
 * Settles once per process which X display the window tests draw to. The constructor takes a
 * DISPLAY that is already set; otherwise it forks an Xvfb, reads the display number it reports
 * through a pipe and exports that as DISPLAY. Each way it can fail leaves available_ false and a
 * text in reason_ for the skip message. The destructor stops a server only if one was started
 * here.
 */
#include "XDisplay.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace engine::testing {
namespace {

// Tries the PATH entries in order and returns the first executable regular file, or an empty
// string. An empty entry yields a path relative to the working directory.
std::string FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::filesystem::path candidate =
            std::filesystem::path(dirs.substr(start, end - start)) / program;
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        start = end + 1;
    }
    return {};
}

}  // namespace

XDisplay& XDisplay::Get() {
    static XDisplay display;
    return display;
}

XDisplay::XDisplay() {
    // The final 0 keeps a value that is already in the environment.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    if (const char* d = std::getenv("DISPLAY"); d && *d) {
        available_ = true;
        return;
    }
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty()) {
        reason_ = "DISPLAY is not set and Xvfb is not installed";
        return;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        reason_ = "cannot make a pipe for Xvfb";
        return;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        reason_ = "cannot start Xvfb";
        return;
    }
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1400x24",
              "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit runs none of the exit handlers or static destructors
        // the child inherited.
        _exit(127);
    }
    // With the parent's write end closed, read returns 0 once the child is gone, so a failed start
    // ends the loop early.
    close(fds[1]);
    xvfbPid_ = pid;
    // Xvfb writes the display number it took once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0) {
        char buf[32];
        const ssize_t n = read(fds[0], buf, sizeof(buf));
        if (n <= 0)
            break;
        number.append(buf, static_cast<size_t>(n));
        if (number.find('\n') != std::string::npos)
            break;
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
        number.pop_back();
    if (number.empty()) {
        reason_ = "Xvfb did not start";
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        xvfbPid_ = -1;
        return;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    available_ = true;
}

XDisplay::~XDisplay() {
    if (xvfbPid_ > 0) {
        kill(xvfbPid_, SIGTERM);
        waitpid(xvfbPid_, nullptr, 0);
    }
}

}  // namespace engine::testing
