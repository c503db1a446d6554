#pragma once

#include <map>
#include <string>
#include <variant>

namespace engine {

// A persistent store of integers and strings by key. Each key holds one type: reading it as the
// other type gives the default, as does reading a missing key.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    virtual int GetInt(const std::string& key, int defaultValue = 0) = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual std::string GetString(const std::string& key, const std::string& defaultValue = "") = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual bool HasKey(const std::string& key) = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void DeleteAll() = 0;
};

using PreferenceValue = std::variant<int, std::string>;
using PreferenceMap = std::map<std::string, PreferenceValue>;

// Lives in memory only: for tests and for runs that must not touch the disk.
class MemoryPreferences : public PreferencesStore {
public:
    MemoryPreferences() = default;
    explicit MemoryPreferences(PreferenceMap entries) : entries_(std::move(entries)) {}

    int GetInt(const std::string& key, int defaultValue = 0) override;
    void SetInt(const std::string& key, int value) override;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") override;
    void SetString(const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& key) override;
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;

    const PreferenceMap& Entries() const { return entries_; }

private:
    PreferenceMap entries_;
};

}  // namespace engine
