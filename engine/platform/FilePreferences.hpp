#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/Preferences.hpp"

namespace engine {

// Preferences kept in a JSON object file, e.g. {"CurrentLevel": 3, "FirstRunDate": "..."}.
//
// Every change is on the disk before the call returns, written atomically (see
// WriteFileAtomically) while holding an advisory lock on the folder, so two games on one data
// folder never leave a broken or empty file. A missing file is a fresh store. A key holding
// something other than an integer, a number or a string is dropped alone with a warning. A file
// that cannot be read or parsed, that is not a JSON object, or that is larger than
// kMaxPreferencesFileBytes is moved aside to `<name>.corrupt` (or `<name>.2.corrupt` and so on,
// never replacing an earlier one), a warning names it and the reason, and the store starts empty.
//
// A change that would make the file larger than the reader takes is refused: logged, undone in
// memory, and the file left as it was. When a write fails the error is logged and the value is
// kept in memory; the next change writes everything again. When the file cannot be moved aside it
// is never written, so nothing is lost.
class FilePreferences : public PreferencesStore {
public:
    explicit FilePreferences(std::filesystem::path path);

    int GetInt(const std::string& key, int defaultValue = 0) override;
    void SetInt(const std::string& key, int value) override;
    double GetFloat(const std::string& key, double defaultValue = 0.0) override;
    void SetFloat(const std::string& key, double value) override;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") override;
    void SetString(const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& key) override;
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;

    const std::filesystem::path& Path() const { return path_; }
    // False while the disk lags behind memory (the last write failed, or the file is not ours to
    // write).
    bool IsSaved() const { return saved_; }

private:
    void Load();
    void RemoveStaleTemps();
    void MoveAside(const std::string& reason);
    std::optional<PreferenceValue> Lookup(const std::string& key) const;
    // Saves the store after `key` changed from `previous` (nullopt: it was not there), unless the
    // file would be larger than the reader takes: then the change is undone, with an error.
    void SaveChange(const std::string& key, const std::optional<PreferenceValue>& previous);
    void Save();
    void Save(const std::string& text);

    std::filesystem::path path_;
    MemoryPreferences memory_;
    bool saved_ = true;
    bool writable_ = true;
    bool lockWarned_ = false;
};

// Far more than any game writes; a larger file is damaged, and reading it would cost memory.
inline constexpr std::uintmax_t kMaxPreferencesFileBytes = 1024 * 1024;

struct PreferencesParseResult {
    bool ok = false;
    PreferenceMap entries;
    std::string error;                 // what is wrong, when !ok
    std::vector<std::string> dropped;  // keys of other types, each with its reason
};

// Reads the text of a preferences file; exposed so tools can validate a file without loading it.
PreferencesParseResult ParsePreferences(const std::string& text);
std::string SerializePreferences(const PreferenceMap& entries);

}  // namespace engine
