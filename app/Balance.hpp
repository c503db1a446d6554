#pragma once

#include <iosfwd>

#include "app/Options.hpp"

namespace app {

// Plays every level headless and prints one Markdown table row per level: the seconds from load
// to result and of them the bonus stage's (the autoplayer's play), how the autoplayer, the line
// that chops no tree and the line that hoards axes end it, how often people of three skills
// following the autoplayer's line and the random player complete it over the same seeds, and the
// share of the people's failures by cause. A line under the table gives the causes over all
// levels. Returns the exit code.
int BalanceCommand(const HostOptions& options, std::ostream& out);

}  // namespace app
