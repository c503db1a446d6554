#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

// Reads the whole of `path` when it is a regular file (a link to one counts) of at most
// `maxBytes`. Anything else gives false and says why in `error`, without the path: the file is
// missing, "is a folder, not a file", a FIFO or a device (never waited on or read for ever), or
// is larger than `maxBytes`. What was found is checked on the opened file itself, so a file
// swapped for another between the check and the read cannot slip past it.
bool ReadRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes, std::string& out,
                     std::string& error);

}  // namespace engine
