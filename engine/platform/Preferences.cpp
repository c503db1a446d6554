#include "engine/platform/Preferences.hpp"

namespace engine {

int MemoryPreferences::GetInt(const std::string& key, int defaultValue) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        return defaultValue;
    }
    const int* value = std::get_if<int>(&it->second);
    return value ? *value : defaultValue;
}

void MemoryPreferences::SetInt(const std::string& key, int value) {
    entries_[key] = value;
}

std::string MemoryPreferences::GetString(const std::string& key, const std::string& defaultValue) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        return defaultValue;
    }
    const std::string* value = std::get_if<std::string>(&it->second);
    return value ? *value : defaultValue;
}

void MemoryPreferences::SetString(const std::string& key, const std::string& value) {
    entries_[key] = value;
}

bool MemoryPreferences::HasKey(const std::string& key) {
    return entries_.contains(key);
}

void MemoryPreferences::DeleteKey(const std::string& key) {
    entries_.erase(key);
}

void MemoryPreferences::DeleteAll() {
    entries_.clear();
}

}  // namespace engine
