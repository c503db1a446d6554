/*
 * Turns the command line into a filled HostOptions, or into one printed line and an exit code.
 * ParseOptions wraps Parse, which loops over a Parser: Flag must come first for each argument, and
 * then Value or NoValue settles whether that flag carries a value. Helpers check numbers and paths
 * and throw UsageError through Refuse, so the first problem ends the parse. Rules that join two
 * flags are checked after the loop, because flags may come in any order. Options are written as
 * they are read, so after an error the struct can be partly filled.
 */
#include "app/Options.hpp"

#include <charconv>
#include <filesystem>
#include <limits>
#include <set>
#include <string_view>
#include <vector>

namespace app {

namespace {

namespace fs = std::filesystem;

// The text is printed as it stands, and its defaults are typed by hand: 600 frames, seed 1 and
// frame 60 have to be kept in step with the constants in Options.hpp.
constexpr const char* kHelp = R"(Usage: bridgewood [flags]
Bridgewood: chop trees, carry the wood, bridge the water.

  --headless             no window and no GL; frames run at a fixed 1/60 s
  --frames N             run N frames (headless default 600; windowed: until the window is
                         closed, or until the screenshot is written)
  --input random         the game's random player touches, steers and presses the buttons
  --input autoplay       the game's autoplayer looks ahead and steers a good line instead
  --input script FILE    replay timed pointer events, one a line: t_seconds down|move|up x y
  --seed N               seed of the random generator (default 1)
  --data-dir DIR         preferences, analytics, the log and in-game screenshots
                         (default: the per-user data folder)
  --content DIR          content to load (default: the content folder beside the program)
  --validate             load all content, print every error, exit non-zero on any
  --balance              play every level with the autoplayer, modelled people of three
                         skills and the random player (seeds from --seed on) and print a
                         Markdown table of how each went
  --screenshot FILE      windowed runs: write one frame as a PNG, then exit
  --at-frame N           the frame --screenshot writes (default 60)
  --level N              start at level index N, as if it had been saved; the run then
                         saves nothing, so the saved progress and settings stay as they were
  --record FILE          write the run's pointer events to FILE as an --input script; the
                         run steps fixed 1/60 s frames, so a headless replay repeats it
  --dev-view OBJECT      windowed runs: open the development view with OBJECT selected
  --help                 show this and exit

Usage errors exit 2; any other failure exits 1.
)";

// Thrown inside the parser only; ParseOptions turns it into the one line it prints.
struct UsageError {
    std::string message;
};

// Callers quote `got` themselves when it is user input, so plain words fit too: "--frames:
// expected a whole number of at least 1, got nothing", but "got 'x'" for a typed x.
[[noreturn]] void Refuse(std::string_view flag, std::string_view expected, std::string_view got) {
    throw UsageError{std::string(flag) + ": expected " + std::string(expected) + ", got " +
                     std::string(got)};
}

std::string Quoted(std::string_view value) {
    return "'" + std::string(value) + "'";
}

// A whole number in [min, max] written as digits only: no sign, spaces or fraction.
long long WholeNumber(std::string_view flag, std::string_view value, long long min, long long max,
                      std::string_view expected) {
    long long n = 0;
    const char* first = value.data();
    const char* last = first + value.size();
    // from_chars stops at the first character it can't use, so "12x" or "1-2" must also fail the
    // end != last test below. A minus passes this character test, and "-5" is then refused by the
    // range, since callers pass a min of 0 or 1. A number too big for long long comes back as an
    // error in ec.
    const bool digitsOnly = !value.empty() && value.find_first_not_of("0123456789-") == value.npos;
    const auto [end, ec] = std::from_chars(first, last, n);
    if (!digitsOnly || ec != std::errc() || end != last || n < min || n > max)
        Refuse(flag, expected, Quoted(value));
    return n;
}

enum class PathKind { Missing, Folder, File };

PathKind KindOf(const std::string& path) {
    // The error_code overload reports failure without throwing, so a path that can't be examined
    // counts as Missing instead of ending the program with a filesystem exception.
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status))
        return PathKind::Missing;
    // File means anything that exists and is not a folder, so a device or a pipe passes as a file.
    // Links are followed first.
    return fs::is_directory(status) ? PathKind::Folder : PathKind::File;
}

void RequireFolder(std::string_view flag, const std::string& value, bool mayBeMissing) {
    if (value.empty())
        Refuse(flag, "a folder", "an empty name");
    const PathKind kind = KindOf(value);
    if (kind == PathKind::File)
        Refuse(flag, "a folder", Quoted(value) + ", which is not a folder");
    if (kind == PathKind::Missing && !mayBeMissing)
        Refuse(flag, "a folder", Quoted(value) + ", which does not exist");
}

void RequireFile(std::string_view flag, const std::string& value) {
    if (value.empty())
        Refuse(flag, "a file", "an empty name");
    const PathKind kind = KindOf(value);
    if (kind == PathKind::Folder)
        Refuse(flag, "a file", Quoted(value) + ", which is a folder");
    if (kind == PathKind::Missing)
        Refuse(flag, "a file", Quoted(value) + ", which does not exist");
}

class Parser {
public:
    // With argc 0 both ends of the range are argv + 1, which gives an empty list instead of a
    // backwards range.
    Parser(int argc, const char* const* argv) : args_(argv + 1, argv + std::max(argc, 1)) {}

    bool Done() const { return next_ >= args_.size(); }

    // The next flag, with the value written after '=' if there is one.
    std::string_view Flag() {
        // The view points into args_, which doesn't change after construction, so the returned
        // flag stays valid while later values are taken.
        std::string_view arg = args_[next_++];
        inline_.reset();
        if (arg == "-h")
            arg = "--help";
        if (!arg.starts_with("--")) {
            if (arg.starts_with("-") && arg.size() > 1)
                throw UsageError{std::string(arg) +
                                 ": not a flag of bridgewood (flags start with --; see --help)"};
            throw UsageError{"unexpected argument " + Quoted(arg) +
                             " (every value follows its flag; see --help)"};
        }
        // The first '=' splits, so --record=a=b has the value "a=b". With --record= the value is
        // present but empty, which differs from having none.
        if (const size_t eq = arg.find('='); eq != arg.npos) {
            inline_ = std::string(arg.substr(eq + 1));
            arg = arg.substr(0, eq);
        }
        // The name is stored after its value is cut off, so --seed=1 followed by --seed 2 counts
        // as a repeat.
        if (!seen_.insert(std::string(arg)).second)
            throw UsageError{std::string(arg) + ": given more than once"};
        return arg;
    }

    // The flag's value; a missing one is refused with what the flag expects.
    std::string Value(std::string_view flag, std::string_view expected) {
        // The inline value is used up here, so a second call for the same flag reads the next
        // argument. That lets --input=script FILE work like --input script FILE.
        if (inline_) {
            std::string v = std::move(*inline_);
            inline_.reset();
            return v;
        }
        if (Done())
            Refuse(flag, expected, "nothing");
        // Taken as it stands, even when it starts with a dash, so --seed -5 reaches the number
        // check and is refused there.
        return args_[next_++];
    }

    // A flag without a value has to call this, since the next Flag call would silently drop
    // whatever followed the '='.
    void NoValue(std::string_view flag) {
        if (inline_)
            throw UsageError{std::string(flag) + ": takes no value, got " + Quoted(*inline_)};
    }

private:
    std::vector<std::string> args_;
    size_t next_ = 0;
    // Set by Flag when the argument has an '=', and emptied by Value or by the next Flag.
    std::optional<std::string> inline_;
    std::set<std::string> seen_;
};

void Parse(int argc, const char* const* argv, int maxLevel, HostOptions& out, bool& help) {
    Parser p(argc, argv);
    constexpr const char* kAtLeastOne = "a whole number of at least 1";
    constexpr long long kIntMax = std::numeric_limits<int>::max();
    while (!p.Done()) {
        const std::string_view flag = p.Flag();
        // Help ends the parse at once: later arguments are not read and the checks after the loop
        // are skipped. A mistake before it still wins, because it has already thrown.
        if (flag == "--help") {
            p.NoValue(flag);
            help = true;
            return;
        } else if (flag == "--headless") {
            p.NoValue(flag);
            out.headless = true;
        } else if (flag == "--validate") {
            p.NoValue(flag);
            out.validate = true;
        } else if (flag == "--balance") {
            p.NoValue(flag);
            out.balance = true;
        } else if (flag == "--frames") {
            // The cast can't lose anything, because the upper limit passed in is the largest int.
            out.frames = static_cast<int>(
                WholeNumber(flag, p.Value(flag, kAtLeastOne), 1, kIntMax, kAtLeastOne));
        } else if (flag == "--at-frame") {
            out.atFrame = static_cast<int>(
                WholeNumber(flag, p.Value(flag, kAtLeastOne), 1, kIntMax, kAtLeastOne));
        } else if (flag == "--seed") {
            const std::string expected =
                "a whole number from 0 to " + std::to_string(std::numeric_limits<uint32_t>::max());
            out.seed = static_cast<uint32_t>(WholeNumber(
                flag, p.Value(flag, expected), 0, std::numeric_limits<uint32_t>::max(), expected));
        } else if (flag == "--level") {
            const std::string expected =
                "a level index, a whole number from 0 to " + std::to_string(maxLevel);
            out.level =
                static_cast<int>(WholeNumber(flag, p.Value(flag, expected), 0, maxLevel, expected));
        } else if (flag == "--input") {
            constexpr const char* kKinds = "'random', 'autoplay' or 'script FILE'";
            const std::string kind = p.Value(flag, kKinds);
            if (kind == "random" || kind == "autoplay") {
                out.input = kind;
            } else if (kind == "script") {
                out.input = kind;
                out.inputScript = p.Value("--input script", "a file");
                RequireFile("--input script", out.inputScript);
            } else {
                Refuse(flag, kKinds, Quoted(kind));
            }
        } else if (flag == "--data-dir") {
            const std::string dir = p.Value(flag, "a folder");
            // The data folder may be missing, but a file of that name is refused. The content
            // folder below has to exist already.
            RequireFolder(flag, dir, true);
            out.dataDir = dir;
        } else if (flag == "--content") {
            out.contentDir = p.Value(flag, "a folder");
            RequireFolder(flag, out.contentDir, false);
        } else if (flag == "--record") {
            out.record = p.Value(flag, "a file name for the recording");
            if (out.record.empty())
                Refuse(flag, "a file name for the recording", "''");
        } else if (flag == "--dev-view") {
            out.devView = p.Value(flag, "the name of an object to select");
            // Catches --headless given earlier; the same test after the loop catches it given
            // later.
            if (out.headless)
                throw UsageError{"--dev-view: needs the window, got --headless"};
        } else if (flag == "--screenshot") {
            // An empty or unwritable name is a failure of the run, found before it starts.
            out.screenshot = p.Value(flag, "a file name for the PNG");
        } else {
            throw UsageError{std::string(flag) + ": not a flag of bridgewood (see --help)"};
        }
    }
    if (out.atFrame && !out.screenshot)
        throw UsageError{"--at-frame: only goes with --screenshot FILE, got --at-frame " +
                         std::to_string(*out.atFrame) + " alone"};
    if (out.devView && out.headless)
        throw UsageError{"--dev-view: needs the window, got --headless"};
    if (out.screenshot && out.headless)
        throw UsageError{
            "--screenshot: needs the window, got --headless (a headless run draws "
            "nothing)"};
    // The default frame counts too: --frames 30 with --screenshot alone is refused, as 60 is past
    // 30, and the message names --at-frame although it wasn't typed. --frames 60 passes.
    if (out.screenshot && out.frames && *out.frames < out.screenshotFrame())
        Refuse("--at-frame",
               "a frame the run reaches (--frames " + std::to_string(*out.frames) + ")",
               Quoted(std::to_string(out.screenshotFrame())));
}

}  // namespace

int ParseOptions(int argc, const char* const* argv, int maxLevel, HostOptions& out,
                 std::ostream& help, std::ostream& err) {
    bool wantsHelp = false;
    try {
        // UsageError is the one type caught here; others, such as bad_alloc, go on to the caller.
        Parse(argc, argv, maxLevel, out, wantsHelp);
    } catch (const UsageError& e) {
        err << "bridgewood: " << e.message << "\n";
        return kUsageError;
    }
    if (wantsHelp) {
        help << kHelp;
        return 0;
    }
    // Negative, so it can't be mistaken for an exit code; main goes on when the result is below 0.
    return -1;
}

}  // namespace app
