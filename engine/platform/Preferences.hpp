#pragma once

#include <map>
#include <string>
#include <variant>

namespace engine {

// A persistent store of integers, numbers and strings by key. Each key holds one type. A missing
// key reads as the default. A whole number stored as a float reads as that integer and an integer
// reads as a float; any other read of the wrong type gives the default and logs a warning naming
// the key, since it means the game and its saved data disagree.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    virtual int GetInt(const std::string& key, int defaultValue = 0) = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual double GetFloat(const std::string& key, double defaultValue = 0.0) = 0;
    virtual void SetFloat(const std::string& key, double value) = 0;
    virtual std::string GetString(const std::string& key, const std::string& defaultValue = "") = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual bool HasKey(const std::string& key) = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void DeleteAll() = 0;
};

using PreferenceValue = std::variant<int, double, std::string>;
using PreferenceMap = std::map<std::string, PreferenceValue>;

// Lives in memory only: for tests and for runs that must not touch the disk.
class MemoryPreferences : public PreferencesStore {
public:
    MemoryPreferences() = default;
    explicit MemoryPreferences(PreferenceMap entries) : entries_(std::move(entries)) {}

    int GetInt(const std::string& key, int defaultValue = 0) override;
    void SetInt(const std::string& key, int value) override;
    double GetFloat(const std::string& key, double defaultValue = 0.0) override;
    void SetFloat(const std::string& key, double value) override;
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
