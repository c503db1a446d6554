/*
 * Keeps preferences in a map from key to a variant of int, double or string. The setters replace
 * the whole variant, so the last write decides a key's type. The getters try the wanted type
 * first, then a lossless number conversion, and otherwise warn and return the default.
 */
#include "engine/platform/Preferences.hpp"

#include <cmath>
#include <limits>

#include "engine/platform/Debug.hpp"

namespace engine {

namespace {

const char* TypeOf(const PreferenceValue& value) {
    // The cases follow the order of the types in PreferenceValue; reordering that variant would
    // make the warnings name the wrong type.
    switch (value.index()) {
        case 0:
            return "an integer";
        case 1:
            return "a float";
        default:
            return "a string";
    }
}

void WarnWrongType(const std::string& key, const PreferenceValue& stored, const char* wanted) {
    Debug::LogWarning("Preference '" + key + "' holds " + TypeOf(stored) + ", read as " + wanted +
                      "; using the default");
}

}  // namespace

int MemoryPreferences::GetInt(const std::string& key, int defaultValue) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        return defaultValue;
    }
    if (const int* value = std::get_if<int>(&it->second)) {
        return *value;
    }
    // 2.0 is how some writers spell the integer 2.
    if (const double* value = std::get_if<double>(&it->second)) {
        // Only a whole number within int's range is converted: 2.5 fails the floor test, 3e9
        // passes it but fails the range test, and NaN fails at once because it never equals
        // itself. The range test must come before the cast, which is undefined for a value that
        // does not fit.
        if (std::floor(*value) == *value && *value >= std::numeric_limits<int>::min() &&
            *value <= std::numeric_limits<int>::max()) {
            return static_cast<int>(*value);
        }
    }
    WarnWrongType(key, it->second, "an integer");
    return defaultValue;
}

void MemoryPreferences::SetInt(const std::string& key, int value) {
    entries_[key] = value;
}

double MemoryPreferences::GetFloat(const std::string& key, double defaultValue) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        return defaultValue;
    }
    if (const double* value = std::get_if<double>(&it->second)) {
        return *value;
    }
    if (const int* value = std::get_if<int>(&it->second)) {
        // A double holds every 32-bit int exactly, so nothing is lost and no warning is due.
        return *value;
    }
    WarnWrongType(key, it->second, "a float");
    return defaultValue;
}

void MemoryPreferences::SetFloat(const std::string& key, double value) {
    // A JSON file cannot hold these, so they would not survive the next launch.
    if (!std::isfinite(value)) {
        Debug::LogWarning("Preference '" + key + "' cannot hold " + std::to_string(value) +
                          "; the value is left as it was");
        return;
    }
    entries_[key] = value;
}

std::string MemoryPreferences::GetString(const std::string& key, const std::string& defaultValue) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        return defaultValue;
    }
    if (const std::string* value = std::get_if<std::string>(&it->second)) {
        return *value;
    }
    WarnWrongType(key, it->second, "a string");
    return defaultValue;
}

void MemoryPreferences::SetString(const std::string& key, const std::string& value) {
    entries_[key] = value;
}

bool MemoryPreferences::HasKey(const std::string& key) {
    // True whatever type is stored, so a getter of another type may still return its default for
    // this key.
    return entries_.contains(key);
}

void MemoryPreferences::DeleteKey(const std::string& key) {
    entries_.erase(key);
}

void MemoryPreferences::DeleteAll() {
    entries_.clear();
}

}  // namespace engine
