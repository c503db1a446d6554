#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.hpp"

namespace engine {

// "info", "warning" or "error": the tag written at the start of each log line.
const char* LogLevelName(LogLevel level);

// The development log. Lines go to stderr (unless quiet), to the log file when one is set, and to
// the sink when one is set. Safe to call from any thread. The engine core's own messages
// (CoreLog) come here too once this file is linked in.
class Debug {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    static void Log(const std::string& message);
    static void LogWarning(const std::string& message);
    static void LogError(const std::string& message);
    static void Write(LogLevel level, const std::string& message);

    // Appends to `path` (its folder is created). Returns false, and logs why, when it cannot be
    // opened; the previous log file, if any, is closed either way. An empty path closes the file.
    static bool SetLogFile(const std::filesystem::path& path);
    static std::filesystem::path LogFile();

    // Headless runs and tests keep stderr clean with this; the file and the sink still get lines.
    static void SetQuiet(bool quiet);
    static bool IsQuiet();

    // Returns the sink that was set before, so callers can restore it.
    static Sink SetSink(Sink sink);
};

// Collects every line logged while it lives (and keeps stderr quiet meanwhile), then puts back the
// previous sink and quiet switch. Meant for tests that check what was logged.
class LogCapture {
public:
    struct Entry {
        LogLevel level;
        std::string message;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Entry> Entries() const;
    std::vector<std::string> Messages(LogLevel level) const;
    // True when some line of this level contains `fragment`.
    bool Contains(LogLevel level, const std::string& fragment) const;
    void Clear();

private:
    struct State;
    std::shared_ptr<State> state_;
    Debug::Sink previousSink_;
    bool previousQuiet_;
};

}  // namespace engine
