// window_memory ARCHIVE: opens the archive in the window under the offscreen
// platform and prints the process's peak resident memory in MiB.

#include <QApplication>
#include <QTableView>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "NoDialogs.h"
#include "window/TForm1.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: window_memory ARCHIVE\n";
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    morvek::bench::NoDialogs dialogs;
    morvek::app::TForm1 form(dialogs);
    form.show();
    form.OpenArchive(argv[1]);
    form.findChild<QTableView*>(QStringLiteral("ListView1"))->viewport()->repaint();
    QApplication::processEvents();
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            std::cout << std::stod(line.substr(6)) / 1024.0 << "\n";
    return 0;
}
