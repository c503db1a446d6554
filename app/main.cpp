#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>

#include "app/Balance.hpp"
#include "app/EngineModules.hpp"
#include "app/GameHooks.hpp"
#include "app/Host.hpp"
#include "app/Options.hpp"

namespace {

// Running out of memory is a failure like any other: one line and exit 1, not an abort. Written
// without allocating, since there may be nothing left to allocate.
[[noreturn]] void OutOfMemory() {
    std::fflush(stdout);
    std::fputs("bridgewood: out of memory\n", stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

std::terminate_handler previousTerminate = nullptr;

// A bad_alloc that meets a noexcept function ends in terminate rather than in main's catch; any
// other reason goes on to the usual handler.
[[noreturn]] void OnTerminate() {
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc&) {
            OutOfMemory();
        } catch (...) {
        }
    }
    if (previousTerminate)
        previousTerminate();
    std::abort();
}

int Run(int argc, char** argv) {
    app::HostOptions options;
    if (const int code =
            app::ParseOptions(argc, argv, app::MaxStartLevel(), options, std::cout, std::cerr);
        code >= 0)
        return code;
    app::RegisterEngineTypes();
    app::RegisterGame();
    if (options.validate)
        return app::ValidateCommand(options);
    if (options.balance)
        return app::BalanceCommand(options, std::cout);
    return app::RunCommand(options);
}

}  // namespace

int main(int argc, char** argv) {
    previousTerminate = std::set_terminate(OnTerminate);
#ifdef SIGXFSZ
    // Past a file size limit (ulimit -f) a write should fail and be reported like a full disk,
    // not kill the game at its first save.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    }
}
