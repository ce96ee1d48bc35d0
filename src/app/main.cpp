// Morvek extractor: the window. `morvek-extractor [ARCHIVE]` opens the
// archive at start.

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include "TForm1.h"
#include "Toolkit.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("morvek-extractor"));
    QApplication::setApplicationDisplayName(QStringLiteral("Morvek extractor"));
    QApplication::setApplicationVersion(QStringLiteral(MORVEK_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Browse, extract and preview .xarc game archives."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("archive"), QStringLiteral("An .xarc archive to open at start."),
                                 QStringLiteral("[ARCHIVE]"));
    parser.process(application);

    morvek::app::QtFileDialogs dialogs(nullptr);
    morvek::app::TForm1 Form1(dialogs);
    morvek::app::QtUserEvents events(&Form1);
    morvek::ScopedUserEvents scope(events);
    Form1.show();
    if (!parser.positionalArguments().isEmpty()) {
        const std::string archive = morvek::app::FromQtPath(parser.positionalArguments().front());
        QTimer::singleShot(0, &Form1, [&Form1, archive] { Form1.Guard([&] { Form1.OpenArchive(archive); }); });
    }
    return QApplication::exec();
}
