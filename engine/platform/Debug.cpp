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
    static LogState state;
    return state;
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
    SetCoreLogSink(
        [](LogLevel level, const std::string& message) { Debug::Write(level, message); });
    return true;
}();

void Debug::Write(LogLevel level, const std::string& message) {
    LogState& state = State();
    Sink sink;
    {
        std::lock_guard lock(state.mutex);
        const std::string line = std::string("[") + LogLevelName(level) + "] " + message + "\n";
        if (!state.quiet) {
            std::fputs(line.c_str(), stderr);
        }
        if (state.file.is_open()) {
            state.file << line;
            state.file.flush();
        }
        sink = state.sink;
    }
    // Called outside the lock so that a sink may log in turn.
    if (sink) {
        sink(level, message);
    }
}

bool Debug::SetLogFile(const std::filesystem::path& path) {
    LogState& state = State();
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
    std::weak_ptr<State> weak = state_;
    previousSink_ = Debug::SetSink([weak](LogLevel level, const std::string& message) {
        if (auto state = weak.lock()) {
            std::lock_guard lock(state->mutex);
            state->entries.push_back({level, message});
        }
    });
}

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
