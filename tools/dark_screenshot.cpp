// Draws the window offscreen in the Fusion style with a dark palette,
// showing one entry of an archive, into a PNG: the README's picture of the
// window on a dark desktop.
//
//   dark_screenshot ARCHIVE ENTRY OUT.png

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

#include <cstdio>
#include <cstdlib>

#include "qtsupport/FileDialogs.h"
#include "qtsupport/QtPaths.h"
#include "window/TForm1.h"

namespace {

// The colours of a typical dark desktop theme.
QPalette DarkDesktop()
{
    QPalette palette;
    const QColor window(0x2D, 0x2D, 0x30), base(0x1E, 0x1E, 0x1E), text(0xE6, 0xE6, 0xE6);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Highlight, QColor(0x26, 0x4F, 0x78));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
    return palette;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: dark_screenshot ARCHIVE ENTRY OUT.png\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(DarkDesktop());
    morvek::app::QtFileDialogs dialogs(nullptr);
    morvek::app::TForm1 window(dialogs);
    window.resize(760, 600);
    window.show();
    window.OpenArchive(argv[1]);
    window.SelectEntry(argv[2]);
    QApplication::processEvents();
    return window.grab().save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
}
