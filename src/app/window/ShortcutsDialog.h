#pragma once
// Help → Keyboard shortcuts: every key of the window in two aligned columns.
// The menus' keys are read from the menu bar itself, so that the list never
// misses one; keys that belong to no menu item are listed after them.

#include <QString>

#include <utility>
#include <vector>

class QMenuBar;
class QWidget;

namespace morvek::app {

// (keys, what they do), the menus' items first, in menu order.
std::vector<std::pair<QString, QString>> KeyboardShortcuts(const QMenuBar& menus);

// Shows the list as a modal dialog of the window.
void ShowKeyboardShortcuts(const QMenuBar& menus, QWidget* window);

}  // namespace morvek::app
