/*
 * Forwards each static call to the preferences store that Slot holds at that moment. Defaults,
 * type conversions and warnings are left to that store, so they depend on which one is set.
 */
#include "engine/platform/PlayerPrefs.hpp"

#include "engine/platform/BackendSlot.hpp"

namespace engine {

namespace {
using Slot = BackendSlot<PreferencesStore, MemoryPreferences>;
}  // namespace

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
    return Store().GetInt(key, defaultValue);
}

void PlayerPrefs::SetInt(const std::string& key, int value) {
    Store().SetInt(key, value);
}

double PlayerPrefs::GetFloat(const std::string& key, double defaultValue) {
    return Store().GetFloat(key, defaultValue);
}

void PlayerPrefs::SetFloat(const std::string& key, double value) {
    Store().SetFloat(key, value);
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    return Store().GetString(key, defaultValue);
}

void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
    Store().SetString(key, value);
}

bool PlayerPrefs::HasKey(const std::string& key) {
    return Store().HasKey(key);
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    Store().DeleteKey(key);
}

void PlayerPrefs::DeleteAll() {
    Store().DeleteAll();
}

void PlayerPrefs::SetStore(std::shared_ptr<PreferencesStore> store) {
    Slot::Set(std::move(store));
}

// Looked up anew by each call above, so a call made after SetStore reaches the new store. Do not
// keep the reference across SetStore: nothing here keeps the old store alive.
PreferencesStore& PlayerPrefs::Store() {
    return Slot::Get();
}

}  // namespace engine
