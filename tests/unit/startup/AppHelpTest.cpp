// The desktop program answers --help and --version on a machine without a display: the window's
// application is created only for a run of the game.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

struct Outcome {
    int exitCode = -1;
    std::string output;
};

// The program with `args`, no display to reach and the desktop platform asked for, so that creating a
// window's application would fail.
Outcome RunWithoutDisplay(const std::string& args) {
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb '" +
                                std::string(MIRVO_APP_BINARY) + "' " + args + " 2>&1";
    Outcome run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer{};
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        run.output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(AppHelpTest, HelpAndVersionNeedNoDisplay) {
    for (const char* flag : {"--help", "-h"}) {
        SCOPED_TRACE(flag);
        const Outcome help = RunWithoutDisplay(flag);
        EXPECT_EQ(help.exitCode, 0) << help.output;
        for (const char* option : {"--server <URL>", "--lang <code>", "--screenshot <PATH>", "--dev"})
            EXPECT_NE(help.output.find(option), std::string::npos) << option << " in:\n" << help.output;
    }
    const Outcome version = RunWithoutDisplay("--version");
    EXPECT_EQ(version.exitCode, 0) << version.output;
    EXPECT_NE(version.output.find("mirvo-teenpatti "), std::string::npos) << version.output;
}

TEST(AppHelpTest, AGameRunStillNeedsADisplay) {
    // The same command without --help does try to open the window (and fails here), so the test above
    // shows help coming before the window's application.
    const Outcome run = RunWithoutDisplay("--offline --data-dir /nonexistent-mirvo-dir");
    EXPECT_NE(run.exitCode, 0) << run.output;
}

}  // namespace
