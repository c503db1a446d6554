#pragma once

#include <filesystem>
#include <system_error>

namespace fuzz {

// libFuzzer's timer signal can break off a file operation half-way with EINTR; the step is then
// simply done again, so the fuzzer never stops itself on a copy that would have worked.
template <class Step>
bool Again(std::error_code& ec, Step&& step) {
    do {
        ec.clear();
        step();
    } while (ec == std::errc::interrupted);
    return !ec;
}

// Removes `folder` and everything in it; a missing folder is no error.
inline bool RemoveFolder(const std::filesystem::path& folder, std::error_code& ec) {
    return Again(ec, [&] { std::filesystem::remove_all(folder, ec); });
}

// Copies the folder `from` into `to`, file by file.
inline bool CopyFolder(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::error_code& ec) {
    namespace fs = std::filesystem;
    auto again = [&ec](auto&& step) { return Again(ec, step); };
    if (!again([&] { fs::create_directories(to, ec); }))
        return false;
    fs::recursive_directory_iterator it;
    if (!again([&] { it = fs::recursive_directory_iterator(from, ec); }))
        return false;
    for (; it != fs::recursive_directory_iterator();) {
        const fs::path target = to / it->path().lexically_relative(from);
        const fs::file_type type = it->symlink_status(ec).type();
        if (ec)
            return false;
        if (type == fs::file_type::directory) {
            if (!again([&] { fs::create_directories(target, ec); }))
                return false;
        } else if (type == fs::file_type::regular) {
            if (!again([&] {
                    fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
                }))
                return false;
        }
        if (!again([&] { it.increment(ec); }))
            return false;
    }
    return true;
}

}  // namespace fuzz
