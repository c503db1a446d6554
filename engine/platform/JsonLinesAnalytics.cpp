/*
 * Each game event becomes one JSON record with a timestamp, which Append adds to the end of the
 * file. The file is opened and closed for every record, so no descriptor or buffer is held between
 * calls.
 */
#include "engine/platform/JsonLinesAnalytics.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/platform/Debug.hpp"

namespace engine {

namespace {

using nlohmann::json;

std::string Line(const json& record) {
    // An indent of -1 gives compact output, and line breaks inside strings are escaped, so a
    // record always fills exactly one line.
    return record.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

// A line cut short by a crash must not swallow the next record, so a file that does not end with
// a newline gets one first.
bool EndsWithNewline(int fd) {
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // An empty file needs no newline first, and a failed seek is treated the same way.
    if (size <= 0) {
        return true;
    }
    char last = '\n';
    return ::pread(fd, &last, 1, size - 1) != 1 || last == '\n';
}

}  // namespace

JsonLinesAnalytics::JsonLinesAnalytics(std::filesystem::path path, std::shared_ptr<Clock> clock)
    : path_(std::move(path)), clock_(std::move(clock)) {}

LocalDateTime JsonLinesAnalytics::Now() const {
    return clock_ ? clock_->Now() : LocalTime::Now();
}

void JsonLinesAnalytics::GameStarted(const std::string& levelName) {
    Append(
        Line({{"event", "game_started"}, {"level", levelName}, {"timestamp", FormatIso(Now())}}));
}

void JsonLinesAnalytics::GameFinished(bool completed, int score, const std::string& levelName) {
    Append(Line({{"event", "game_finished"},
                 {"level", levelName},
                 {"completed", completed},
                 {"score", score},
                 {"timestamp", FormatIso(Now())}}));
}

void JsonLinesAnalytics::Append(const std::string& line) {
    std::error_code ec;
    if (path_.has_parent_path()) {
        std::filesystem::create_directories(path_.parent_path(), ec);
    }
    // Read access is needed for the pread in EndsWithNewline. Its seek does not affect the write,
    // because O_APPEND moves to the end each time.
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        Debug::LogError("Cannot open the analytics file '" + path_.string() +
                        "': " + std::strerror(errno));
        return;
    }
    // One write per record: with O_APPEND it lands whole at the end of the file.
    const std::string text = EndsWithNewline(fd) ? line : "\n" + line;
    ssize_t written;
    // An interrupted call has written nothing, so repeating it cannot duplicate the record. A
    // partial write is only logged; the next Append finds no final newline and starts on a fresh
    // line.
    do {
        written = ::write(fd, text.data(), text.size());
    } while (written < 0 && errno == EINTR);
    if (written != static_cast<ssize_t>(text.size())) {
        Debug::LogError(
            "Cannot write to the analytics file '" + path_.string() +
            "': " + (written < 0 ? std::strerror(errno) : "only part of the record was written"));
    }
    ::close(fd);
}

}  // namespace engine
