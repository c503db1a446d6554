/*
 * Parses the options, registers the engine's and the game's types, then hands over to one command
 * whose result is the exit code.
 */
#include <iostream>

#include "app/Balance.hpp"
#include "app/EngineModules.hpp"
#include "app/GameHooks.hpp"
#include "app/Host.hpp"
#include "app/Options.hpp"

int main(int argc, char** argv) {
    app::HostOptions options;
    if (const int code =
            app::ParseOptions(argc, argv, app::MaxStartLevel(), options, std::cout, std::cerr);
        code >= 0)
        return code;
    app::RegisterEngineTypes();
    app::RegisterGame();
    // Validation wins when --balance is given too.
    if (options.validate)
        return app::ValidateCommand(options);
    if (options.balance)
        return app::BalanceCommand(options, std::cout);
    return app::RunCommand(options);
}
