#pragma once

#include <memory>
#include <string>

#include "engine/platform/Preferences.hpp"

namespace engine {

// The preferences store the game talks to. Holds a MemoryPreferences until the host sets the
// file-backed store.
class PlayerPrefs {
public:
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetInt(const std::string& key, int value);
    static double GetFloat(const std::string& key, double defaultValue = 0.0);
    static void SetFloat(const std::string& key, double value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();

    // A null store puts back a fresh MemoryPreferences.
    static void SetStore(std::shared_ptr<PreferencesStore> store);
    static PreferencesStore& Store();
};

}  // namespace engine
