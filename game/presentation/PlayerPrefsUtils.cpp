/*
 * Migrates a stored integer to the text form that NumberUtils reads back as a double.
 */
#include "game/presentation/PlayerPrefsUtils.hpp"

#include "engine/platform/PlayerPrefs.hpp"
#include "game/presentation/NumberUtils.hpp"

namespace Quorvel::Tools {

void PlayerPrefsUtils::ConvertIntToDoubleString(const std::string& oldKey,
                                                const std::string& newKey) {
    const int value = engine::PlayerPrefs::GetInt(oldKey, -1);
    if (value == -1)
        return;
    engine::PlayerPrefs::SetString(newKey,
                                   Extensions::NumberUtils::DToStr(static_cast<double>(value)));
    // With equal keys the text has just replaced the integer under that key, so deleting it would
    // lose the value.
    if (oldKey != newKey)
        engine::PlayerPrefs::DeleteKey(oldKey);
}

}  // namespace Quorvel::Tools
