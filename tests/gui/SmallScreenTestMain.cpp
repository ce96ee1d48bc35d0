// The window's placement tests run on one offscreen screen of 1280 × 800
// device pixels at 150 %, as a laptop set to large text has: 853 × 533 for
// the window to fit in.

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("morvek-small-screen-" + std::to_string(getpid()) + ".json");
    std::ofstream(config) << R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1280, "height": 800,)"
                             R"( "logicalDpi": 144, "logicalBaseDpi": 96}]})";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 1);
    QApplication application(argc, argv);
    std::filesystem::remove(config);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
