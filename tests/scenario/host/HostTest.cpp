#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

namespace {

struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A temp folder for one test, removed after it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "bridgewood-host-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temp folder");
        dir_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& path() const { return dir_; }

private:
    fs::path dir_;
};

class HostTest : public ::testing::Test {
protected:
    HostTest() {
        const char* content = std::getenv("BRIDGEWOOD_CONTENT");
        if (content)
            content_ = content;
    }

    // Runs the host with `args` (and `env` before it), capturing its output.
    Result Run(const std::string& args, const std::string& env = "") {
        const fs::path out = tmp_.path() / "stdout.txt";
        const fs::path err = tmp_.path() / "stderr.txt";
        const std::string command = env + " '" + std::string(BRIDGEWOOD_EXE) + "' " + args + " >'" +
                                    out.string() + "' 2>'" + err.string() + "'";
        const int status = std::system(command.c_str());
        Result r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadAll(out);
        r.err = ReadAll(err);
        return r;
    }
    std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

    fs::path content_;
    TempDir tmp_;
};

TEST_F(HostTest, ShippedContentValidates) {
    ASSERT_FALSE(content_.empty()) << "BRIDGEWOOD_CONTENT is not set";
    const Result r = Run("--validate --content " + Quote(content_));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST_F(HostTest, BrokenContentFailsValidationNamingFileAndPath) {
    ASSERT_FALSE(content_.empty());
    const fs::path copy = tmp_.path() / "content";
    fs::copy(content_, copy, fs::copy_options::recursive);
    fs::create_directories(copy / "templates");
    std::ofstream(copy / "templates" / "Broken.json") << R"({"name": "BrokenForTest",
        "components": [{"type": "NoSuchComponent"},
                       {"type": "Camera", "zoomLevel": 2, "fieldOfView": "wide"}],
        "children": [{"instance": "NoSuchTemplate"}]})";
    const Result r = Run("--validate --content " + Quote(copy));
    EXPECT_NE(r.code, 0);
    EXPECT_THAT(r.err, HasSubstr("templates/Broken.json: /components/0/type: unknown component"));
    EXPECT_THAT(r.err, HasSubstr("templates/Broken.json: /components/1/zoomLevel: unknown field"));
    EXPECT_THAT(r.err, HasSubstr("templates/Broken.json: /components/1/fieldOfView: expected a "
                                 "number, got string"));
    EXPECT_THAT(r.err, HasSubstr("templates/Broken.json: /children/0/instance: unknown template"));

    // A normal run refuses the same content instead of playing half of it.
    const Result run = Run("--headless --frames 2 --content " + Quote(copy) + " --data-dir " +
                           Quote(tmp_.path() / "data"));
    EXPECT_NE(run.code, 0);
    EXPECT_THAT(run.err, HasSubstr("templates/Broken.json"));
    EXPECT_THAT(run.out, Not(HasSubstr("summary")));
}

TEST_F(HostTest, ASceneMissingAReferenceTheGameNeedsIsRefusedNotPlayed) {
    ASSERT_FALSE(content_.empty());
    const fs::path copy = tmp_.path() / "content";
    fs::copy(content_, copy, fs::copy_options::recursive);
    // The camera follower without its target: the scene names the field, so drop that line.
    std::string scene = ReadAll(copy / "scene.json");
    const std::string line = "\"_target\": \"Player\",";
    const size_t at = scene.find(line);
    ASSERT_NE(at, std::string::npos) << "the shipped scene sets the camera's target";
    scene.erase(at, line.size());
    std::ofstream(copy / "scene.json", std::ios::trunc) << scene;

    const Result r = Run("--validate --content " + Quote(copy));
    EXPECT_NE(r.code, 0);
    EXPECT_THAT(r.err, HasSubstr("scene.json: "));
    EXPECT_THAT(r.err, HasSubstr("/_target: a reference is required here"));
    const Result run = Run("--headless --frames 2 --content " + Quote(copy) + " --data-dir " +
                           Quote(tmp_.path() / "data"));
    EXPECT_NE(run.code, 0);
    EXPECT_THAT(run.out, Not(HasSubstr("summary")));
}

TEST_F(HostTest, HeadlessRunPrintsTheSummaryAndUsesTheDataDir) {
    const fs::path data = tmp_.path() / "data";
    const Result r = Run("--headless --frames 5 --seed 3 --data-dir " + Quote(data));
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string last = r.out.substr(r.out.rfind("summary"));
    EXPECT_THAT(last, MatchesRegex("summary frames=5 started=[0-9]+ completed=[0-9]+ "
                                   "failed=[0-9]+ wood=[0-9]+ axes=[0-9]+\n"));
    EXPECT_TRUE(fs::exists(data / "bridgewood.log"));
}

TEST_F(HostTest, BadInputAndWindowProblemsAreReportedClearly) {
    const fs::path data = tmp_.path() / "data";
    const fs::path script = tmp_.path() / "input.txt";
    std::ofstream(script) << "0 down 0.5 0.5\n0.5 jump 0.5 0.5\n";
    const Result bad =
        Run("--headless --input script " + Quote(script) + " --data-dir " + Quote(data));
    EXPECT_NE(bad.code, 0);
    EXPECT_THAT(bad.err, HasSubstr("line 2"));

    const Result usage = Run("--headless --input sideways");
    EXPECT_NE(usage.code, 0);
    EXPECT_THAT(usage.err, HasSubstr("--input"));

    // No display: the host says so and points at --headless rather than crashing.
    const Result window = Run("--frames 2 --data-dir " + Quote(data),
                              "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11");
    EXPECT_NE(window.code, 0);
    EXPECT_THAT(window.err, HasSubstr("--headless"));
}

// Scripts read a headless run line by line: every line is one event of a known shape, frames never
// go back, and the summary's counts agree with the lines printed before it.
TEST_F(HostTest, HeadlessOutputIsOneKnownLinePerEvent) {
    const fs::path data = tmp_.path() / "data";
    const Result r =
        Run("--headless --frames 1500 --input random --seed 4 --level 1 --data-dir " + Quote(data));
    ASSERT_EQ(r.code, 0) << r.err;
    const std::regex event(
        R"(frame ([0-9]+) (state [A-Za-z]+|level [0-9]+ (completed|failed|loaded \S.*)))");
    const std::regex summary(
        R"(summary frames=1500 started=([0-9]+) completed=([0-9]+) failed=([0-9]+) wood=[0-9]+ axes=[0-9]+)");
    std::istringstream lines(r.out);
    std::string line;
    long lastFrame = 0;
    int started = 0, completed = 0, failed = 0, loaded = 0;
    bool sawSummary = false;
    std::smatch m;
    while (std::getline(lines, line)) {
        ASSERT_FALSE(sawSummary) << "a line after the summary: " << line;
        if (std::regex_match(line, m, summary)) {
            sawSummary = true;
            EXPECT_EQ(std::stoi(m[1]), started);
            EXPECT_EQ(std::stoi(m[2]), completed);
            EXPECT_EQ(std::stoi(m[3]), failed);
            continue;
        }
        ASSERT_TRUE(std::regex_match(line, m, event)) << "unexpected line: " << line;
        const long frame = std::stol(m[1]);
        EXPECT_GE(frame, lastFrame) << line;
        EXPECT_LE(frame, 1500) << line;
        lastFrame = frame;
        started += line.ends_with(" state Started");
        completed += line.ends_with(" completed");
        failed += line.ends_with(" failed");
        loaded += line.find(" loaded ") != std::string::npos;
    }
    EXPECT_TRUE(sawSummary);
    EXPECT_GE(started, 1) << "the random source touches the screen to start";
    EXPECT_GE(loaded, 1);
    EXPECT_THAT(r.out, HasSubstr(" level 1 loaded ")) << "--level starts from that level";
}

}  // namespace
