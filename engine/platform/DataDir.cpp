/*
 * Chooses the per-user data folder, creates it and remembers it for the process. DataDir runs the
 * search in DefaultDataDir on first use and then returns the stored path, unless SetDataDir has
 * stored one. Paths handed out earlier do not follow a later SetDataDir. The file helpers only
 * join a name to the folder they are given and touch neither the disk nor the stored path.
 */
#include "engine/platform/DataDir.hpp"

#include <SDL.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>

#include "engine/platform/Debug.hpp"

namespace engine {

namespace {

// The project that builds the engine names the folder (see engine/platform/CMakeLists.txt).
#ifndef ENGINE_DATA_ORGANISATION
#define ENGINE_DATA_ORGANISATION "engine"
#endif
#ifndef ENGINE_DATA_APPLICATION
#define ENGINE_DATA_APPLICATION "app"
#endif
constexpr const char* kOrganisation = ENGINE_DATA_ORGANISATION;
constexpr const char* kApplication = ENGINE_DATA_APPLICATION;

// An empty path tells DefaultDataDir to try the next place. The string from SDL belongs to the
// caller, so it is copied into the path before being freed.
std::filesystem::path FromSdlPrefPath() {
    char* raw = SDL_GetPrefPath(kOrganisation, kApplication);
    if (raw == nullptr) {
        return {};
    }
    std::filesystem::path path(raw);
    SDL_free(raw);
    // SDL ends the path with a separator; drop it so the path names the folder itself.
    return path.parent_path();
}

std::filesystem::path UnderHome() {
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset; otherwise the result would be a path relative to the current
    // folder.
    if (home == nullptr || *home == '\0') {
        return {};
    }
    return std::filesystem::path(home) / ".local" / "share" / kOrganisation / kApplication;
}

std::filesystem::path UnderTemp() {
    std::error_code ec;
    std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec) {
        temp = "/tmp";
    }
    return temp / kOrganisation / kApplication;
}

struct DataDirState {
    std::mutex mutex;
    // Empty until a folder is chosen; read and written only under the mutex.
    std::optional<std::filesystem::path> dir;
};

DataDirState& State() {
    static DataDirState state;
    return state;
}

}  // namespace

bool EnsureDirectory(const std::filesystem::path& dir) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) {
        return true;
    }
    // The return value is not used, because it is also false when the folder already exists, for
    // instance when another process has just made it. The error code and a second look decide
    // instead.
    std::filesystem::create_directories(dir, ec);
    if (!ec && std::filesystem::is_directory(dir, ec)) {
        return true;
    }
    Debug::LogError("Cannot create the folder '" + dir.string() +
                    "': " + (ec ? ec.message() : std::string("a file of that name is in the way")));
    return false;
}

std::filesystem::path DefaultDataDir() {
    std::filesystem::path fromSdl = FromSdlPrefPath();
    if (!fromSdl.empty() && EnsureDirectory(fromSdl)) {
        return fromSdl;
    }
    const std::string sdlError = SDL_GetError();
    std::filesystem::path home = UnderHome();
    if (!home.empty() && EnsureDirectory(home)) {
        Debug::LogWarning("No per-user data folder from SDL (" + sdlError + "); using '" +
                          home.string() + "'");
        return home;
    }
    std::filesystem::path temp = UnderTemp();
    // As the last resort this path is returned even if it cannot be created; EnsureDirectory has
    // then logged the reason.
    EnsureDirectory(temp);
    Debug::LogWarning("No per-user data folder from SDL or $HOME; using '" + temp.string() + "'");
    return temp;
}

std::filesystem::path DataDir() {
    DataDirState& state = State();
    // Held during the search too, so two first callers cannot both run it. The mutex is not
    // recursive: nothing DefaultDataDir calls, logging included, may call DataDir or SetDataDir.
    std::lock_guard lock(state.mutex);
    if (!state.dir) {
        state.dir = DefaultDataDir();
    }
    return *state.dir;
}

void SetDataDir(const std::filesystem::path& dir) {
    // Runs before the lock is taken, so disk work and logging do not hold up readers. The folder
    // is stored whether or not it could be created.
    EnsureDirectory(dir);
    std::lock_guard lock(State().mutex);
    State().dir = dir;
}

std::filesystem::path PreferencesFile(const std::filesystem::path& dataDir) {
    return dataDir / "prefs.json";
}

std::filesystem::path AnalyticsFile(const std::filesystem::path& dataDir) {
    return dataDir / "analytics.jsonl";
}

std::filesystem::path LogFilePath(const std::filesystem::path& dataDir) {
    return dataDir / "bridgewood.log";
}

}  // namespace engine
