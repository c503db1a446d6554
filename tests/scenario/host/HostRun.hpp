#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace host_testing {

namespace fs = std::filesystem;

struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

inline std::string ReadAll(const fs::path& p) {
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

// Runs the host program as a user would, from a shell, in a temp folder of its own.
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
    static std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }
    // The source tree, above the content folder the tests are given.
    fs::path SourceRoot() const { return content_.parent_path(); }

    fs::path content_;
    TempDir tmp_;
};

}  // namespace host_testing
