// Morvek extractor: the window. `morvek-extractor [ARCHIVE]` opens the
// archive at start.

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "DisplayProbe.h"
#include "Version.h"
#include "_MyFunc/SafeFiles.h"
#include "qtsupport/FileDialogs.h"
#include "qtsupport/QtPaths.h"
#include "qtsupport/QtUserEvents.h"
#include "window/CloseOnSessionEnd.h"
#include "window/TForm1.h"

namespace {

// --help and --version answer without a display.
bool AsksOnlyForInformation(int argc, char** argv)
{
    // Any argument counts wherever it stands, so a help flag after an archive still skips the
    // display check.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h" || argument == "--version" || argument == "-v")
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    morvek::IgnoreFileSizeSignal();
    // Without a display the command line is still read (offscreen), so that
    // a wrong option is reported as one; then the program says what is
    // missing.
    const bool informationOnly = AsksOnlyForInformation(argc, argv);
    // The display is only probed when a window will be needed.
    const bool noDisplay = !informationOnly && !morvek::app::DisplayReachable(argc, argv);
    if (informationOnly || noDisplay)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("morvek-extractor"));
    QApplication::setApplicationDisplayName(QStringLiteral("Morvek extractor"));
    QApplication::setApplicationVersion(QString::fromLatin1(morvek::kVersion));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Browse, extract and preview .xarc game archives."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("archive"), QStringLiteral("An .xarc archive to open at start."),
                                 QStringLiteral("[ARCHIVE]"));
    const QCommandLineOption select(
        QStringLiteral("select"), QStringLiteral("Select (and preview) the entry named NAME once the archive is open."),
        QStringLiteral("NAME"));
    parser.addOption(select);
    // For help, version or a wrong option, process prints its answer and ends the program here,
    // before the message about the display.
    parser.process(application);
    // Reached only when a window was wanted and no display answered.
    if (noDisplay) {
        std::fprintf(stderr, "morvek-extractor: no display can be reached (DISPLAY and WAYLAND_DISPLAY name none that "
                             "answers): start it in a desktop session, or use morvek on the command line\n");
        return 1;
    }

    morvek::app::QtFileDialogs dialogs(nullptr);
    // Declared after dialogs and before events, scope and closing, so it outlives those three and
    // is outlived by the dialogs.
    morvek::app::TForm1 Form1(dialogs);
    morvek::app::QtUserEvents events(&Form1);
    morvek::ScopedUserEvents scope(events);
    const morvek::app::CloseOnSessionEnd closing(&Form1);
    Form1.show();
    if (!parser.positionalArguments().isEmpty()) {
        const std::string archive = morvek::app::FromQtPath(parser.positionalArguments().front());
        // An empty value means no --select was given, and no entry is selected.
        const std::string entry = parser.value(select).toLatin1().toStdString();
        // A zero timer runs the opening once the event loop has started and the window is shown;
        // the strings are copied into the lambda, while Form1 lives on main's stack until exec
        // returns.
        QTimer::singleShot(0, &Form1, [&Form1, archive, entry] {
            Form1.Guard([&] {
                Form1.OpenArchive(archive);
                if (!entry.empty())
                    Form1.SelectEntry(entry);
            });
        });
    }
    return QApplication::exec();
}
