// The window program started as a person starts it, without a display:
// it must say what is wrong and exit with the status its manual gives,
// never abort.

#include <gtest/gtest.h>

#include "support/RunCommand.h"

namespace morvek {
namespace {

using namespace morvek::testing;

// The window program with no display, or one that does not answer.
CommandResult StartWithout(const std::vector<std::string>& display, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"};
    argv.insert(argv.end(), display.begin(), display.end());
    argv.push_back(MORVEK_WINDOW);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunCommand(argv);
}

TEST(WindowStartTest, WithoutADisplayAWrongOptionIsReportedAndExitsOne)
{
    const std::vector<std::vector<std::string>> displays = {
        {}, {"DISPLAY=:97"}, {"WAYLAND_DISPLAY=/nonexistent/wayland-0", "DISPLAY=unix:/nonexistent"}};
    for (const auto& display : displays) {
        const std::string what = ::testing::PrintToString(display);
        CommandResult run = StartWithout(display, {"--bogus"});
        EXPECT_EQ(run.status, 1) << what << run.err;
        EXPECT_NE(run.err.find("Unknown option 'bogus'"), std::string::npos) << what << run.err;

        run = StartWithout(display, {});
        EXPECT_EQ(run.status, 1) << what << run.err;
        EXPECT_NE(run.err.find("morvek-extractor: no display can be reached"), std::string::npos) << what << run.err;

        run = StartWithout(display, {"--version"});
        EXPECT_EQ(run.status, 0) << what << run.err;
        EXPECT_EQ(run.out, "morvek-extractor 0.1.0\n");
    }
}

}  // namespace
}  // namespace morvek
