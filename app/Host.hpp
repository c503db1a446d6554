#pragma once

#include <filesystem>

#include "app/Options.hpp"

namespace app {

// The folder of the running program.
std::filesystem::path ProgramDir();

// --content, else a content/ folder beside the program, else the source tree's content folder.
std::filesystem::path ResolveContentDir(const HostOptions& options);

// Loads every content file and prints each error; 0 when there is none.
int ValidateCommand(const HostOptions& options);

// Runs the game headless or in the window; returns the exit code.
int RunCommand(const HostOptions& options);

}  // namespace app
