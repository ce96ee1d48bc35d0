#pragma once
// Help → Keyboard shortcuts and About Morvek extractor.

class QMenu;

namespace morvek::app {

class TForm1;

// Adds the Help menu's items; each runs through the window's error guard.
void FillHelpMenu(QMenu& help, TForm1& window);

}  // namespace morvek::app
