#pragma once

#include <filesystem>

namespace engine {

// The per-user folder for preferences, analytics, logs and screenshots, created if needed:
// SDL's preference path for <organisation>/<application> (names the project's build gives the
// engine), else a folder under $HOME, else under the temp dir.
std::filesystem::path DefaultDataDir();

// The folder the running game uses. Defaults to DefaultDataDir() on first use; the host sets it
// from its command line before anything reads it.
std::filesystem::path DataDir();
void SetDataDir(const std::filesystem::path& dir);

// Creates `dir` and its missing parents. Returns false, and logs an error naming the folder and the
// reason, when that is not possible (for instance when a parent is a regular file).
bool EnsureDirectory(const std::filesystem::path& dir);

// Where each service keeps its file inside a data dir.
std::filesystem::path PreferencesFile(const std::filesystem::path& dataDir);
std::filesystem::path AnalyticsFile(const std::filesystem::path& dataDir);
std::filesystem::path LogFilePath(const std::filesystem::path& dataDir);

}  // namespace engine
