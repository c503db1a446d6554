/*
 * Keeps a map of settings in memory and mirrors it to one JSON file. The constructor loads the
 * file through ParsePreferences; reads are then answered from memory, while a change goes to
 * memory first and is then serialised whole and written out. Two flags steer the writing:
 * `writable_` turns false during loading when the path must not be touched, and `saved_` tells
 * whether the disk matches memory. The setters skip an unchanged value only while `saved_` is
 * true, so repeating a call after a failed write tries again.
 */
#include "engine/platform/FilePreferences.hpp"

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <type_traits>

#include "engine/content/JsonText.hpp"
#include "engine/platform/AtomicFile.hpp"
#include "engine/platform/Debug.hpp"

namespace engine {

namespace {

// Expects a JSON integer. The parser stores non-negative integers as unsigned, and these are
// compared unsigned first: read as int64, 18446744073709551615 would wrap to -1 and seem to fit.
bool FitsInt(const Json& value) {
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>() <=
               static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    }
    const auto number = value.get<std::int64_t>();
    return number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
}

// Worded as a clause without a subject of its own, because it is put both inside brackets and
// after a colon in the log messages.
std::string TooLarge(std::uintmax_t bytes) {
    return "it is " + std::to_string(bytes) + " bytes, more than the " +
           std::to_string(kMaxPreferencesFileBytes) + " a preferences file may hold";
}

// How long a write waits for another game on the same data folder to finish its own.
constexpr int kLockWaitMs = 2000;

// Built piece by piece: GCC 12 gives a false -Wrestrict warning on "'" + text in optimised builds.
std::string Quoted(const std::filesystem::path& path) {
    const std::string text = path.string();
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.push_back('\'');
    quoted.append(text);
    quoted.push_back('\'');
    return quoted;
}

// JSON text must be UTF-8; bytes that are not are replaced so the file stays readable.
std::string ValidUtf8(const std::string& key, const std::string& value) {
    // A strict dump throws type_error on invalid UTF-8, so it serves here purely as a check and
    // its text is discarded.
    try {
        (void)Json(value).dump();
        return value;
    } catch (const Json::type_error&) {
        // Dumping with the replace handler puts U+FFFD in place of the bad bytes, and parsing that
        // text again takes off the quotes and escapes, leaving the plain repaired string.
        const std::string repaired =
            Json::parse(Json(value).dump(-1, ' ', false, Json::error_handler_t::replace))
                .get<std::string>();
        Debug::LogWarning("Preference '" + key +
                          "' is not valid UTF-8 text; invalid bytes were replaced");
        return repaired;
    }
}

}  // namespace

// `ok` stays false on each early return and turns true only after the whole object has been
// walked. A value of an unsupported type does not fail the parse: its key goes to `dropped` and
// the loop carries on.
PreferencesParseResult ParsePreferences(const std::string& text) {
    PreferencesParseResult result;
    if (text.size() > kMaxPreferencesFileBytes) {
        result.error = TooLarge(text.size());
        return result;
    }
    Json document;
    JsonTextError error;
    if (!ParseJsonText(text, document, error)) {
        result.error = "not valid JSON: line " + std::to_string(error.line) + ", column " +
                       std::to_string(error.column) + ": " + error.message;
        return result;
    }
    if (!document.is_object()) {
        result.error = std::string("the top level is ") + document.type_name() +
                       ", expected an object of integers, numbers and strings";
        return result;
    }
    // The order of the tests matters, since is_number() is also true for integers. So 3 is stored
    // as an int, while 3000000000 fails FitsInt and falls through to be stored as the double
    // 3000000000.0.
    for (auto it = document.begin(); it != document.end(); ++it) {
        const std::string& key = it.key();
        const Json& value = it.value();
        if (value.is_string()) {
            result.entries.emplace(key, value.get<std::string>());
        } else if (value.is_number_integer() && FitsInt(value)) {
            result.entries.emplace(key, static_cast<int>(value.get<std::int64_t>()));
        } else if (value.is_number()) {
            // Floats, and integers too large for an int, keep their value as a double.
            result.entries.emplace(key, value.get<double>());
        } else {
            result.dropped.push_back("'" + key + "' holds " + std::string(value.type_name()) +
                                     ", not an integer, a number or a string");
        }
    }
    result.ok = true;
    return result;
}

// The stored type survives a round trip: the int 3 is written as 3 and the double 3.0 as 3.0,
// which parses as a floating-point number again. The replace handler keeps dump from throwing on a
// key that is not valid UTF-8, as only values pass through ValidUtf8.
std::string SerializePreferences(const PreferenceMap& entries) {
    Json document = Json::object();
    for (const auto& entry : entries) {
        std::visit([&](const auto& v) { document[entry.first] = v; }, entry.second);
    }
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

FilePreferences::FilePreferences(std::filesystem::path path) : path_(std::move(path)) {
    Load();
}

// Each early return leaves the store empty. After a missing file or a successful MoveAside both
// flags are still true, so the next change creates a new file; the other failures clear them and
// the store lives in memory only.
void FilePreferences::Load() {
    std::error_code ec;
    RemoveStaleTemps();

    // status() can set `ec` for a missing file too, so not_found has to be tested before `ec`;
    // otherwise a first run would be taken for an error and nothing would be saved.
    const auto status = std::filesystem::status(path_, ec);
    if (status.type() == std::filesystem::file_type::not_found) {
        return;
    }
    if (ec || status.type() != std::filesystem::file_type::regular) {
        writable_ = false;
        saved_ = false;
        Debug::LogError("Preferences file " + Quoted(path_) + " is not a regular file" +
                        (ec ? " (" + ec.message() + ")" : std::string()) +
                        "; preferences will be kept in memory only");
        return;
    }

    // The size is checked before reading so that a huge file is never pulled into memory. If the
    // size cannot be obtained, loading goes on and the stream check below decides.
    const std::uintmax_t size = std::filesystem::file_size(path_, ec);
    if (!ec && size > kMaxPreferencesFileBytes) {
        MoveAside(TooLarge(size));
        return;
    }
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A stream that failed to open has its fail bit set and no end-of-file bit, which is the case
    // caught here.
    if (!in.good() && !in.eof()) {
        MoveAside("it cannot be read");
        return;
    }
    PreferencesParseResult parsed = ParsePreferences(text.str());
    if (!parsed.ok) {
        MoveAside(parsed.error);
        return;
    }
    for (const std::string& dropped : parsed.dropped) {
        Debug::LogWarning("Preferences file " + Quoted(path_) + ": " + dropped +
                          "; that key is dropped, the others are kept");
    }
    // Dropped keys are not in the map, so they also vanish from the file at the next save, which
    // writes the whole map.
    memory_ = MemoryPreferences(std::move(parsed.entries));
}

// Temporary files left by a crash were never committed: the real file is the valid copy. Only
// while this process holds the folder's lock, though, for a temporary file of another game on
// the same folder may be half-way through its write.
void FilePreferences::RemoveStaleTemps() {
    const std::filesystem::path folder = path_.parent_path();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder.empty() ? "." : folder, ec)) {
        return;
    }
    // A wait of 0 keeps start-up from being held up by another process. Skipping the clean-up
    // costs nothing but leftover files, which a later start can remove.
    FolderLock lock(folder, 0);
    if (!lock.held()) {
        return;
    }
    for (auto it = std::filesystem::directory_iterator(folder.empty() ? "." : folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        // Iterating "." yields paths such as "./name", while `path_` without a folder is just
        // "name". Taking the file name alone gives both the same form for the comparison.
        const std::filesystem::path candidate = folder.empty() ? it->path().filename() : it->path();
        if (IsAtomicTempPath(path_, candidate)) {
            // Removal has an error code of its own, because a failure stored in `ec` would end the
            // loop and leave the remaining files unvisited.
            std::error_code removeError;
            std::filesystem::remove(candidate, removeError);
        }
    }
}

// Tries "prefs.json.corrupt", then "prefs.json.2.corrupt", "prefs.json.3.corrupt" and so on until
// a name is free. The loop also ends when exists() itself fails; `ec` is then set, so the rename
// is skipped and the failure branch below runs.
void FilePreferences::MoveAside(const std::string& reason) {
    std::filesystem::path aside;
    std::error_code ec;
    for (int n = 1;; ++n) {
        aside = path_;
        if (n > 1) {
            aside += '.';
            aside += std::to_string(n);
        }
        aside += ".corrupt";
        if (!std::filesystem::exists(aside, ec) && !ec) {
            break;
        }
        if (ec) {
            break;
        }
    }
    if (!ec) {
        std::filesystem::rename(path_, aside, ec);
    }
    if (ec) {
        // With `writable_` false Save returns at once, so the file that could not be moved is not
        // overwritten. Nothing sets the flag back, and `saved_` therefore stays false for the life
        // of the object.
        writable_ = false;
        saved_ = false;
        Debug::LogError("Preferences file " + Quoted(path_) + " is unusable (" + reason +
                        ") and cannot be moved aside (" + ec.message() +
                        "); starting with empty preferences kept in memory only");
        return;
    }
    Debug::LogWarning("Preferences file " + Quoted(path_) + " is unusable (" + reason +
                      "); kept it as " + Quoted(aside) + " and starting with empty preferences");
}

// Returns a copy, so the setters can keep the old value while the entry in `memory_` is
// overwritten, and hand it to SaveChange for a possible undo.
std::optional<PreferenceValue> FilePreferences::Lookup(const std::string& key) const {
    const auto it = memory_.Entries().find(key);
    if (it == memory_.Entries().end()) {
        return std::nullopt;
    }
    return it->second;
}

// Call it after `memory_` has been changed, with `previous` looked up before the change. The text
// is built from the new state, and its size is known before anything on the disk is touched.
void FilePreferences::SaveChange(const std::string& key,
                                 const std::optional<PreferenceValue>& previous) {
    std::string text = SerializePreferences(memory_.Entries());
    if (text.size() > kMaxPreferencesFileBytes) {
        // The reader would set such a file aside, losing every key at the next start: the change
        // is undone and the file on the disk stays as it was.
        if (previous) {
            std::visit(
                [&](const auto& v) {
                    using V = std::decay_t<decltype(v)>;
                    // Each stored type goes back through its own setter, so a former int does not
                    // return as a double.
                    if constexpr (std::is_same_v<V, int>) {
                        memory_.SetInt(key, v);
                    } else if constexpr (std::is_same_v<V, double>) {
                        memory_.SetFloat(key, v);
                    } else {
                        memory_.SetString(key, v);
                    }
                },
                *previous);
        } else {
            memory_.DeleteKey(key);
        }
        Debug::LogError("Cannot save preference '" + key + "' in " + Quoted(path_) + ": " +
                        TooLarge(text.size()) + "; the change is refused and the file kept");
        return;
    }
    Save(text);
}

void FilePreferences::Save() {
    Save(SerializePreferences(memory_.Entries()));
}

// Writes the given text as the complete file and records the outcome in `saved_`.
void FilePreferences::Save(const std::string& text) {
    if (!writable_) {
        return;
    }
    // `ec` is not examined: if the folder cannot be created, the write below fails and reports it.
    // This step comes before the lock so that a first run has a folder to lock.
    std::error_code ec;
    if (path_.has_parent_path()) {
        std::filesystem::create_directories(path_.parent_path(), ec);
    }
    std::string error;
    // Another game on the same folder may be writing; the lock lets its write finish first. A
    // folder that cannot be locked is still written, each write through a file of its own.
    FolderLock lock(path_.parent_path(), kLockWaitMs);
    // `lockWarned_` limits this warning to one per store, as a folder that cannot be locked would
    // otherwise log a line at each change.
    if (!lock.held() && !lockWarned_) {
        lockWarned_ = true;
        Debug::LogWarning("Preferences: cannot lock the folder of " + Quoted(path_) + " (" +
                          lock.error() + "); writing without the lock");
    }
    saved_ = WriteFileAtomically(path_, text, &error);
    if (!saved_) {
        Debug::LogError("Cannot save the preferences file " + Quoted(path_) + ": " + error +
                        "; the change is kept in memory");
    }
}

int FilePreferences::GetInt(const std::string& key, int defaultValue) {
    return memory_.GetInt(key, defaultValue);
}

// The comparison covers the type as well as the value: over a stored double 3.0, SetInt with 3
// counts as a change and is written.
void FilePreferences::SetInt(const std::string& key, int value) {
    const auto it = memory_.Entries().find(key);
    if (saved_ && it != memory_.Entries().end() && it->second == PreferenceValue(value)) {
        return;
    }
    const std::optional<PreferenceValue> previous = Lookup(key);
    memory_.SetInt(key, value);
    SaveChange(key, previous);
}

double FilePreferences::GetFloat(const std::string& key, double defaultValue) {
    return memory_.GetFloat(key, defaultValue);
}

void FilePreferences::SetFloat(const std::string& key, double value) {
    const auto it = memory_.Entries().find(key);
    if (saved_ && it != memory_.Entries().end() && it->second == PreferenceValue(value)) {
        return;
    }
    const std::optional<PreferenceValue> previous = Lookup(key);
    memory_.SetFloat(key, value);
    if (std::isfinite(value)) {  // the store refuses the others, with a warning
        SaveChange(key, previous);
    }
}

std::string FilePreferences::GetString(const std::string& key, const std::string& defaultValue) {
    return memory_.GetString(key, defaultValue);
}

void FilePreferences::SetString(const std::string& key, const std::string& value) {
    // The repair comes before the comparison because memory holds the repaired text. Comparing the
    // raw bytes would find a difference each time, and setting the same invalid string again would
    // write the file again.
    const std::string stored = ValidUtf8(key, value);
    const auto it = memory_.Entries().find(key);
    if (saved_ && it != memory_.Entries().end() && it->second == PreferenceValue(stored)) {
        return;
    }
    const std::optional<PreferenceValue> previous = Lookup(key);
    memory_.SetString(key, stored);
    SaveChange(key, previous);
}

bool FilePreferences::HasKey(const std::string& key) {
    return memory_.HasKey(key);
}

// Deleting an absent key writes nothing unless an earlier write is still owed. Removing entries
// does not lengthen the text, so the size test in SaveChange is not needed here.
void FilePreferences::DeleteKey(const std::string& key) {
    if (saved_ && !memory_.HasKey(key)) {
        return;
    }
    memory_.DeleteKey(key);
    Save();
}

// Saves even when the store is already empty, which leaves a file holding just an empty object.
void FilePreferences::DeleteAll() {
    memory_.DeleteAll();
    Save();
}

}  // namespace engine
