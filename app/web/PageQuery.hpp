#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// What the page's address asks of the game, as the host's flags do on the desktop:
// `?input=autoplay` or `random`, `&seed=N`, `&level=N`.
struct PageOptions {
    std::string input;  // "" for a player's own touches
    std::optional<uint32_t> seed;
    std::optional<int> level;
};

// Reads a query string, with or without its leading '?', its values percent-decoded. A bad value
// is left at its default and adds one line to `errors` naming the parameter and what it takes;
// names the page does not know are someone else's and are passed over.
PageOptions ParsePageQuery(std::string_view query, int maxLevel, std::vector<std::string>& errors);

}  // namespace app
