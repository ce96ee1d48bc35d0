/*
 * Adds the two Help items and runs each through the window's Guard, so an exception from either
 * dialog goes to the window's error guard.
 */
#include "HelpMenu.h"

#include <QMenu>
#include <QMenuBar>

#include <string>

#include "ShortcutsDialog.h"
#include "TForm1.h"
#include "Version.h"
#include "_MyFunc/UserEvents.h"

namespace morvek::app {

namespace {

void ShowAbout()
{
    // The version comes from kVersion; the rest of the text is fixed.
    ShowMessage(std::string("Morvek extractor ") + kVersion +
                "\n\nBrowse, extract and preview .xarc game archives.\n"
                "Free software. Its sources are under the MIT licence; this program links "
                "libimagequant and is therefore distributed under the GNU GPL, version 3 or later.\n\n"
                "The manual: man morvek-extractor (the window) and man morvek (the command line).");
}

}  // namespace

void FillHelpMenu(QMenu& help, TForm1& window)
{
    // The menu bar is read only when the item is chosen, so the list shows the shortcuts as they
    // are at that moment.
    QObject::connect(help.addAction(QStringLiteral("&Keyboard shortcuts")), &QAction::triggered, &window,
                     [&window] { window.Guard([&window] { ShowKeyboardShortcuts(*window.menuBar(), &window); }); });
    QObject::connect(help.addAction(QStringLiteral("&About Morvek extractor")), &QAction::triggered, &window,
                     [&window] { window.Guard(ShowAbout); });
}

}  // namespace morvek::app
