/*
 * Builds the shortcut list by walking the menu bar's menus depth first, taking each item that has
 * a shortcut, then appending the fixed keys that no menu item carries. ShowKeyboardShortcuts puts
 * that list into a read-only two-column table in a modal dialog, one row per pair, with a Close
 * button.
 */
#include "ShortcutsDialog.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace morvek::app {

namespace {

// Keys that work without a menu item of their own.
constexpr std::pair<const char*, const char*> kOtherKeys[] = {
    {"Esc", "Empty the filter (in the filter box); elsewhere brightness back to 100%"},
    {"+, -", "Brighter, darker"},
    {"Enter, double-click", "Preview the row"},
    {"Home, End, Page Up, Page Down", "First, last, a page up or down (Shift extends the selection)"},
    {"Ctrl+A", "Select every row"},
    {"Ctrl+C", "Copy the selected entries as files; paste them in a file manager"},
    {"Shift+F10, Menu", "The selected rows' menu"},
    {"Ctrl+wheel", "Zoom the picture"},
    {"Tab", "Filter, folders, list, picture controls, preview"},
};

// "Save picture ..." and "&Open" read as "Save picture" and "Open".
QString Caption(const QAction& action)
{
    // Every ampersand is removed, not only the mnemonic one.
    QString text = action.text();
    text.remove(QLatin1Char('&'));
    // Only the exact suffix of a space and three dots is cut: "Save picture ..." loses four
    // characters, while "Save..." stays as it is.
    if (text.endsWith(QStringLiteral(" ...")))
        text.chop(4);
    return text;
}

QString KeysOf(const QAction& action)
{
    QStringList keys;
    // An item with two shortcuts gives one row with both, such as "Ctrl+S, F2", written as the
    // platform shows them.
    for (const QKeySequence& sequence : action.shortcuts())
        keys << sequence.toString(QKeySequence::NativeText);
    return keys.join(QStringLiteral(", "));
}

void AddMenuKeys(const QMenu& menu, std::vector<std::pair<QString, QString>>& keys)
{
    for (const QAction* action : menu.actions()) {
        // A submenu's own item gets no row; its items take its place, so the order follows the
        // menus.
        if (action->menu())
            AddMenuKeys(*action->menu(), keys);
        else if (!action->isSeparator() && !action->shortcuts().isEmpty())
            keys.emplace_back(KeysOf(*action), Caption(*action));
    }
}

}  // namespace

std::vector<std::pair<QString, QString>> KeyboardShortcuts(const QMenuBar& menus)
{
    std::vector<std::pair<QString, QString>> keys;
    // A top-level action without a menu is skipped, even when it has a shortcut.
    for (const QAction* top : menus.actions())
        if (top->menu())
            AddMenuKeys(*top->menu(), keys);
    // The fixed keys come last, in table order.
    for (const auto& [key, meaning] : kOtherKeys)
        keys.emplace_back(QLatin1String(key), QLatin1String(meaning));
    return keys;
}

void ShowKeyboardShortcuts(const QMenuBar& menus, QWidget* window)
{
    const std::vector<std::pair<QString, QString>> keys = KeyboardShortcuts(menus);
    // The dialog lives on the stack and owns the layout, table and buttons, which go with it when
    // the function returns.
    QDialog dialog(window);
    dialog.setObjectName(QStringLiteral("KeyboardShortcuts"));
    dialog.setWindowTitle(QStringLiteral("Keyboard shortcuts"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* table = new QTableWidget(static_cast<int>(keys.size()), 2, &dialog);
    table->setAccessibleName(QStringLiteral("Keyboard shortcuts"));
    table->setHorizontalHeaderLabels({QStringLiteral("Keys"), QStringLiteral("What they do")});
    table->verticalHeader()->hide();
    // The table is read-only and selects whole rows.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setWordWrap(false);
    for (int row = 0; row < static_cast<int>(keys.size()); ++row) {
        table->setItem(row, 0, new QTableWidgetItem(keys[static_cast<std::size_t>(row)].first));
        table->setItem(row, 1, new QTableWidgetItem(keys[static_cast<std::size_t>(row)].second));
    }
    // The columns fit their text first, and then the last column takes the remaining width.
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // Close emits rejected, which ends exec.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(640, 480);
    dialog.exec();
}

}  // namespace morvek::app
