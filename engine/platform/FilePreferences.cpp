#include "engine/platform/FilePreferences.hpp"

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "engine/platform/AtomicFile.hpp"
#include "engine/platform/Debug.hpp"

namespace engine {

namespace {

using nlohmann::json;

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

bool FitsInt(const json& value) {
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>() <=
               static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    }
    const auto number = value.get<std::int64_t>();
    return number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
}

// JSON text must be UTF-8; bytes that are not are replaced so the file stays readable.
std::string ValidUtf8(const std::string& key, const std::string& value) {
    try {
        (void)json(value).dump();
        return value;
    } catch (const json::type_error&) {
        const std::string repaired =
            json::parse(json(value).dump(-1, ' ', false, json::error_handler_t::replace))
                .get<std::string>();
        Debug::LogWarning("Preference '" + key +
                          "' is not valid UTF-8 text; invalid bytes were replaced");
        return repaired;
    }
}

}  // namespace

PreferencesParseResult ParsePreferences(const std::string& text) {
    PreferencesParseResult result;
    json document;
    try {
        document = json::parse(text);
    } catch (const json::parse_error& e) {
        result.error = std::string("not valid JSON: ") + e.what();
        return result;
    }
    if (!document.is_object()) {
        result.error = std::string("the top level is ") + document.type_name() +
                       ", expected an object of integers and strings";
        return result;
    }
    for (const auto& [key, value] : document.items()) {
        if (value.is_string()) {
            result.entries.emplace(key, value.get<std::string>());
        } else if (value.is_number_integer() && FitsInt(value)) {
            result.entries.emplace(key, static_cast<int>(value.get<std::int64_t>()));
        } else {
            result.error = "the value of '" + key + "' is " +
                           (value.is_number_integer() ? std::string("an integer out of range")
                                                      : std::string(value.type_name())) +
                           ", expected an integer or a string";
            result.entries.clear();
            return result;
        }
    }
    result.ok = true;
    return result;
}

std::string SerializePreferences(const PreferenceMap& entries) {
    json document = json::object();
    for (const auto& [key, value] : entries) {
        std::visit([&](const auto& v) { document[key] = v; }, value);
    }
    return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

FilePreferences::FilePreferences(std::filesystem::path path) : path_(std::move(path)) {
    Load();
}

void FilePreferences::Load() {
    std::error_code ec;
    // A temporary file left by a crash was never committed: the real file is the valid copy.
    std::filesystem::remove(AtomicTempPath(path_), ec);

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

    std::ifstream in(path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in.good() && !in.eof()) {
        MoveAside("it cannot be read");
        return;
    }
    PreferencesParseResult parsed = ParsePreferences(text.str());
    if (!parsed.ok) {
        MoveAside(parsed.error);
        return;
    }
    memory_ = MemoryPreferences(std::move(parsed.entries));
}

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

void FilePreferences::Save() {
    if (!writable_) {
        return;
    }
    std::error_code ec;
    if (path_.has_parent_path()) {
        std::filesystem::create_directories(path_.parent_path(), ec);
    }
    std::string error;
    saved_ = WriteFileAtomically(path_, SerializePreferences(memory_.Entries()), &error);
    if (!saved_) {
        Debug::LogError("Cannot save the preferences file " + Quoted(path_) + ": " + error +
                        "; the change is kept in memory");
    }
}

int FilePreferences::GetInt(const std::string& key, int defaultValue) {
    return memory_.GetInt(key, defaultValue);
}

void FilePreferences::SetInt(const std::string& key, int value) {
    const auto it = memory_.Entries().find(key);
    if (saved_ && it != memory_.Entries().end() && it->second == PreferenceValue(value)) {
        return;
    }
    memory_.SetInt(key, value);
    Save();
}

std::string FilePreferences::GetString(const std::string& key, const std::string& defaultValue) {
    return memory_.GetString(key, defaultValue);
}

void FilePreferences::SetString(const std::string& key, const std::string& value) {
    const std::string stored = ValidUtf8(key, value);
    const auto it = memory_.Entries().find(key);
    if (saved_ && it != memory_.Entries().end() && it->second == PreferenceValue(stored)) {
        return;
    }
    memory_.SetString(key, stored);
    Save();
}

bool FilePreferences::HasKey(const std::string& key) {
    return memory_.HasKey(key);
}

void FilePreferences::DeleteKey(const std::string& key) {
    if (saved_ && !memory_.HasKey(key)) {
        return;
    }
    memory_.DeleteKey(key);
    Save();
}

void FilePreferences::DeleteAll() {
    memory_.DeleteAll();
    Save();
}

}  // namespace engine
