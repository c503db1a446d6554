#pragma once

#include <string>

namespace Quorvel::Tools {

class PlayerPrefsUtils {
public:
    // Moves an integer preference to a text one holding the same number as a double. An absent
    // key, or one holding -1, changes nothing. The new key is written before the old one goes, so
    // the value is on disk under one key or the other at every moment.
    static void ConvertIntToDoubleString(const std::string& oldKey, const std::string& newKey);
};

}  // namespace Quorvel::Tools
