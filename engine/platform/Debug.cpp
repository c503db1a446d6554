/*
 * Every log line passes through Debug::Write, which escapes invalid UTF-8, writes the tagged line
 * to stderr and the log file under one mutex, and calls the sink once that mutex is released. The
 * quiet switch, the sink and the open file live in a single LogState that the Debug methods share.
 * LogCapture builds on this by swapping in its own sink and quiet setting, and its destructor puts
 * the earlier ones back.
 */
#include "engine/platform/Debug.hpp"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <system_error>

namespace engine {

namespace {

struct LogState {
    std::mutex mutex;
    bool quiet = false;
    Debug::Sink sink;
    std::filesystem::path filePath;
    std::ofstream file;
};

LogState& State() {
    // Built on first use, so code that logs during static initialisation already finds a working
    // state.
    static LogState state;
    return state;
}

// The length of the well-formed UTF-8 sequence at `i`, or 0.
size_t Utf8Length(const std::string& s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // The second byte has a narrower range after some lead bytes: 0xE0 and 0xF0 need a higher
    // minimum to exclude overlong forms, 0xED stops at 0x9F to exclude surrogates, and 0xF4 stops
    // at 0x8F to stay within U+10FFFF. 0xC0 and 0xC1 could only start overlong forms, so they fall
    // through to 0.
    if (c < 0x80) {
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (i + length > s.size() || byte(i + 1) < low || byte(i + 1) > high) {
        return 0;
    }
    for (size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// Log lines are UTF-8 text: bytes that are not (from a file name, a damaged file) are written
// as \xNN, so a log viewer shows them instead of choking on them.
std::string EscapeInvalidUtf8(const std::string& message) {
    std::string out;
    out.reserve(message.size());
    for (size_t i = 0; i < message.size();) {
        const size_t length = Utf8Length(message, i);
        // Only one byte is escaped before trying again, so valid text right after a bad byte
        // survives: the bytes E2 28 A1 become \xe2(\xa1.
        if (length == 0) {
            static const char* const hex = "0123456789abcdef";
            const auto c = static_cast<unsigned char>(message[i]);
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
            ++i;
        } else {
            out.append(message, i, length);
            i += length;
        }
    }
    return out;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

void Debug::Log(const std::string& message) {
    Write(LogLevel::Info, message);
}
void Debug::LogWarning(const std::string& message) {
    Write(LogLevel::Warning, message);
}
void Debug::LogError(const std::string& message) {
    Write(LogLevel::Error, message);
}

// Route the core's messages into the development log.
static const bool g_coreLogRouted = [] {
    // The bool exists only so that this lambda runs during static initialisation.
    SetCoreLogSink(
        [](LogLevel level, const std::string& message) { Debug::Write(level, message); });
    return true;
}();

void Debug::Write(LogLevel level, const std::string& text) {
    const std::string message = EscapeInvalidUtf8(text);
    LogState& state = State();
    Sink sink;
    {
        // One lock spans both outputs, so lines from different threads do not mix and keep the
        // same order in stderr and the file.
        std::lock_guard lock(state.mutex);
        const std::string line = std::string("[") + LogLevelName(level) + "] " + message + "\n";
        if (!state.quiet) {
            std::fputs(line.c_str(), stderr);
        }
        if (state.file.is_open()) {
            state.file << line;
            // Flushed per line, so lines already logged are not left in the stream's buffer if the
            // process dies.
            state.file.flush();
        }
        // The copy stays callable even if SetSink replaces the sink meanwhile; the old sink can
        // therefore still receive a message after SetSink has returned.
        sink = state.sink;
    }
    // Called outside the lock so that a sink may log in turn.
    if (sink) {
        sink(level, message);
    }
}

bool Debug::SetLogFile(const std::filesystem::path& path) {
    LogState& state = State();
    // Filled under the lock but logged after it: LogError ends in Write, which takes the same
    // non-recursive mutex.
    std::string failure;
    {
        std::lock_guard lock(state.mutex);
        if (state.file.is_open()) {
            state.file.close();
        }
        state.filePath.clear();
        if (path.empty()) {
            return true;
        }
        // A folder error does not stop the attempt; the open below decides the result, and ec only
        // adds detail to the message.
        std::error_code ec;
        if (path.has_parent_path()) {
            std::filesystem::create_directories(path.parent_path(), ec);
        }
        state.file.open(path, std::ios::out | std::ios::app);
        if (state.file.is_open()) {
            state.filePath = path;
            return true;
        }
        failure = "Cannot open the log file '" + path.string() + "'" +
                  (ec ? " (" + ec.message() + ")" : std::string()) + "; logging to stderr only";
    }
    LogError(failure);
    return false;
}

std::filesystem::path Debug::LogFile() {
    std::lock_guard lock(State().mutex);
    return State().filePath;
}

void Debug::SetQuiet(bool quiet) {
    std::lock_guard lock(State().mutex);
    State().quiet = quiet;
}

bool Debug::IsQuiet() {
    std::lock_guard lock(State().mutex);
    return State().quiet;
}

Debug::Sink Debug::SetSink(Sink sink) {
    std::lock_guard lock(State().mutex);
    std::swap(State().sink, sink);
    return sink;
}

struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<Entry> entries;
};

LogCapture::LogCapture() : state_(std::make_shared<State>()) {
    previousQuiet_ = Debug::IsQuiet();
    Debug::SetQuiet(true);
    // A Write on another thread may still hold a copy of this sink after the capture is gone; the
    // weak pointer then fails to lock and the message is dropped.
    std::weak_ptr<State> weak = state_;
    previousSink_ = Debug::SetSink([weak](LogLevel level, const std::string& message) {
        if (auto state = weak.lock()) {
            std::lock_guard lock(state->mutex);
            state->entries.push_back({level, message});
        }
    });
}

// Captures must end in reverse order of creation. If A is made before B but destroyed first, B
// later puts back A's dead sink and leaves stderr quiet.
LogCapture::~LogCapture() {
    Debug::SetSink(std::move(previousSink_));
    Debug::SetQuiet(previousQuiet_);
}

std::vector<LogCapture::Entry> LogCapture::Entries() const {
    std::lock_guard lock(state_->mutex);
    return state_->entries;
}

std::vector<std::string> LogCapture::Messages(LogLevel level) const {
    std::vector<std::string> messages;
    for (const Entry& entry : Entries()) {
        if (entry.level == level) {
            messages.push_back(entry.message);
        }
    }
    return messages;
}

bool LogCapture::Contains(LogLevel level, const std::string& fragment) const {
    for (const std::string& message : Messages(level)) {
        if (message.find(fragment) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void LogCapture::Clear() {
    std::lock_guard lock(state_->mutex);
    state_->entries.clear();
}

}  // namespace engine
