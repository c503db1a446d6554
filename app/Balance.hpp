#pragma once

#include <iosfwd>

#include "app/Options.hpp"

namespace app {

// Plays every shipped level headless, once with the autoplayer and with the random source over
// several seeds, and prints one Markdown table row per level: its name, the seconds to the finish
// line, its trees, axes and water holes, how the autoplayer ended it and with how much wood, and
// how often the random source completed it. Returns the exit code.
int BalanceCommand(const HostOptions& options, std::ostream& out);

}  // namespace app
