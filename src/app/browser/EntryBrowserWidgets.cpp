/*
 * Builds the browser's widgets around the window's list and wires them to the browser's handlers.
 * BuildArea puts a filter row (folder toggle, filter box, a hidden "Search all folders" button)
 * above a splitter that holds the folder side and the list, then restores the settings.
 * BuildRowMenu mixes the window's actions with the browser's own and also builds the header menu,
 * which creates the sort-descending action. FillViewMenu uses that action and the fold, and
 * ConnectEvents uses the filter box, the folder pane's selection model and the header menu, so
 * both must come after BuildArea and BuildRowMenu, while all those pointers are still null.
 */
#include "EntryBrowser.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "BrowserStatus.h"
#include "CatalogueModel.h"
#include "FolderTreeModel.h"
#include "qtsupport/ErrorGuard.h"
#include "qtsupport/FoldingPane.h"

// The browser's widgets, menus and their wiring.

namespace morvek::app {

namespace {

// Rows are selected and focused whole: no focus box around one cell.
class WholeRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base styling runs first, then the focus flag is cleared on every cell, so the style
    // draws no focus frame around the current cell; everything else stays as the base set it.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_HasFocus;
    }
};

// With the default empty key sequence the action gets no shortcut; QMenu::addAction parents the
// new action to the menu, which then owns it.
QAction* AddAction(QMenu* menu, const QString& caption, const QKeySequence& shortcut = {})
{
    QAction* action = menu->addAction(caption);
    action->setShortcut(shortcut);
    return action;
}

}  // namespace

// Both menus are appended empty, View before Help, after whatever the bar already holds.
BrowserMenus EntryBrowser::AddMenus(QMenuBar& bar)
{
    return {bar.addMenu(QStringLiteral("&View")), bar.addMenu(QStringLiteral("&Help"))};
}

// Rows can be dragged out of the list as a copy, but nothing can be dropped onto it. The list and
// its header emit customContextMenuRequested instead of showing a default menu, and ConnectEvents
// sends those requests to the row menu and the header menu.
void EntryBrowser::SetUpList()
{
    list_.setItemDelegate(new WholeRowDelegate(&list_));
    list_.setDragEnabled(true);
    list_.setDragDropMode(QAbstractItemView::DragOnly);
    list_.setDefaultDropAction(Qt::CopyAction);
    list_.setContextMenuPolicy(Qt::CustomContextMenu);
    list_.horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
}

void EntryBrowser::BuildArea(QWidget& window)
{
    area_ = new QWidget(&window);
    auto* layout = new QVBoxLayout(area_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    filterBox_ = new QLineEdit(area_);
    filterBox_->setObjectName(QStringLiteral("FilterBox"));
    filterBox_->setAccessibleName(QStringLiteral("Filter names"));
    filterBox_->setPlaceholderText(QStringLiteral("Filter names (Ctrl+F): part of a name, * and ? as wildcards"));
    filterBox_->setClearButtonEnabled(true);
    // The clear button is a QToolButton that setClearButtonEnabled creates inside the line edit,
    // so it can only be named after that call.
    for (QToolButton* clear : filterBox_->findChildren<QToolButton*>())
        clear->setAccessibleName(QStringLiteral("Empty the filter"));
    searchAllFolders_ = new QToolButton(area_);
    searchAllFolders_->setObjectName(QStringLiteral("SearchAllFolders"));
    searchAllFolders_->setText(QStringLiteral("Search all folders"));
    searchAllFolders_->setToolTip(QStringLiteral("The filter searches the chosen folder only; search every folder"));
    searchAllFolders_->hide();
    folderToggle_ = new QToolButton(area_);
    folderToggle_->setObjectName(QStringLiteral("FolderToggle"));
    folderToggle_->setText(QStringLiteral("Folders"));
    folderToggle_->setAccessibleName(QStringLiteral("Folder pane"));
    folderToggle_->setToolTip(QStringLiteral("Show the folders beside the list (widen the window to keep them there)"));
    auto* filterRow = new QHBoxLayout;
    filterRow->setSpacing(2);
    filterRow->addWidget(folderToggle_);
    filterRow->addWidget(filterBox_, 1);
    filterRow->addWidget(searchAllFolders_);
    layout->addLayout(filterRow);

    panes_ = new QSplitter(Qt::Horizontal, area_);
    panes_->setObjectName(QStringLiteral("BrowsePanes"));
    // Neither pane can be dragged down to zero width.
    panes_->setChildrenCollapsible(false);
    folderSide_ = new QWidget(panes_);
    auto* sideLayout = new QVBoxLayout(folderSide_);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->setSpacing(2);
    folderPane_ = new QTreeView(folderSide_);
    folderPane_->setObjectName(QStringLiteral("FolderPane"));
    folderPane_->setAccessibleName(QStringLiteral("Folders"));
    // The model is parented to the tree view, which deletes it.
    folderModel_ = new FolderTreeModel(folderPane_);
    folderPane_->setModel(folderModel_);
    folderPane_->setUniformRowHeights(true);
    folderPane_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only the name column takes the spare width; the counts and sizes stay as wide as their text,
    // and with the last section not stretched the Size column does not grow.
    folderPane_->header()->setStretchLastSection(false);
    folderPane_->header()->setSectionResizeMode(FolderTreeModel::Folder, QHeaderView::Stretch);
    folderPane_->header()->setSectionResizeMode(FolderTreeModel::Entries, QHeaderView::ResizeToContents);
    folderPane_->header()->setSectionResizeMode(FolderTreeModel::Bytes, QHeaderView::ResizeToContents);
    directOnly_ = new QCheckBox(QStringLiteral("Direct entries only"), folderSide_);
    directOnly_->setObjectName(QStringLiteral("DirectEntriesOnly"));
    directOnly_->setToolTip(QStringLiteral("Show only the entries right in the chosen folder, none of its subfolders"));
    sideLayout->addWidget(folderPane_, 1);
    sideLayout->addWidget(directOnly_);
    panes_->addWidget(folderSide_);
    // Adding the window's list to the splitter re-parents it out of its old place, which is why
    // Area() has to go where the list was.
    panes_->addWidget(&list_);
    // Index 1 is the list (the folder side is index 0), so when the splitter grows the extra width
    // goes to the list.
    panes_->setStretchFactor(1, 1);
    layout->addWidget(panes_, 1);
    folderFold_ = new FoldingPane(*panes_, *folderSide_, list_, *folderToggle_);
    // Tab runs from the filter box to the toggle, the folder tree, the check box and then the
    // list.
    QWidget::setTabOrder(filterBox_, folderToggle_);
    QWidget::setTabOrder(folderToggle_, folderPane_);
    QWidget::setTabOrder(folderPane_, directOnly_);
    QWidget::setTabOrder(directOnly_, &list_);
    RestoreSettings();
}

// The other view sits right after the list and gets the same stretch factor, so once it is shown
// instead of the list it takes the spare width the same way. It is hidden before it joins the
// splitter.
void EntryBrowser::PlaceBesideList(QWidget& other)
{
    other.hide();
    panes_->insertWidget(panes_->indexOf(&list_) + 1, &other);
    panes_->setStretchFactor(panes_->indexOf(&other), 1);
}

void EntryBrowser::FillViewMenu(QMenu& view)
{
    // showFolders_ takes the fold's current wish before it is connected, so this initial check
    // does not call SetWanted. The same sortDescending_ action appears here and in the header
    // menu, so its check mark shows in both.
    QMenu* const menu = &view;
    filterAction_ = AddAction(menu, QStringLiteral("&Filter names"), QKeySequence(Qt::CTRL | Qt::Key_F));
    showFolders_ = AddAction(menu, QStringLiteral("F&older pane"));
    showFolders_->setCheckable(true);
    showFolders_->setChecked(folderFold_->Wanted());
    // The header's clicks, for the keyboard.
    QMenu* sortBy = menu->addMenu(QStringLiteral("Sort &by"));
    // One item per catalogue column, captioned with the model's header text as it reads now. For
    // example, the third item emits sortAsked(2).
    for (int column = 0; column < CatalogueModel::ColumnCount; ++column) {
        const QString caption = model_.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        connect(sortBy->addAction(caption), &QAction::triggered, this, [this, column] { Q_EMIT sortAsked(column); });
    }
    menu->addAction(sortDescending_);
    // The filter box gets focus with all of its text selected, so typing replaces the old filter.
    connect(filterAction_, &QAction::triggered, this, [this] {
        filterBox_->setFocus(Qt::ShortcutFocusReason);
        filterBox_->selectAll();
    });
    connect(showFolders_, &QAction::toggled, folderFold_, &FoldingPane::SetWanted);
}

void EntryBrowser::AddStatusSegment(QStatusBar& bar)
{
    // A second call replaces the earlier segment. The status is shown at once rather than waiting
    // for a change.
    status_ = std::make_unique<BrowserStatus>(bar);
    ShowStatus();
}

void EntryBrowser::BuildRowMenu(const WindowRowActions& windowActions)
{
    // The window's actions are added as the same objects, so their enabling and their commands
    // stay the window's. The groups are extraction, saving, copying and the folder.
    rowMenu_ = new QMenu(&list_);
    rowMenu_->setObjectName(QStringLiteral("RowMenu"));
    rowMenu_->addAction(windowActions.extractSelected);
    rowMenu_->addAction(windowActions.extractWithFolders);
    rowActions_.extractHere = AddAction(rowMenu_, QStringLiteral("Extract &here"));
    rowMenu_->addAction(windowActions.exportPictures);
    rowMenu_->addSeparator();
    rowMenu_->addAction(windowActions.savePicture);
    rowMenu_->addSeparator();
    rowActions_.copyName = AddAction(rowMenu_, QStringLiteral("&Copy name"));
    rowActions_.copyNames = AddAction(rowMenu_, QStringLiteral("Copy &names"));
    rowMenu_->addSeparator();
    rowActions_.openFolder = AddAction(rowMenu_, QStringLiteral("&Open containing folder"));

    connect(rowActions_.extractHere, &QAction::triggered, this, [this] { RunGuarded([this] { ExtractHere(); }); });
    connect(rowActions_.copyName, &QAction::triggered, this, [this] { CopyNames(false); });
    connect(rowActions_.copyNames, &QAction::triggered, this, [this] { CopyNames(true); });
    connect(rowActions_.openFolder, &QAction::triggered, this, [this] { OpenContainingFolder(); });
    BuildHeaderMenu();
}

void EntryBrowser::AddToRowMenu(const std::vector<QAction*>& actions)
{
    // The given actions go in order before "Copy name", followed by a separator. They form a group
    // between saving and copying, and each later call puts its group just above the copy actions.
    QAction* before = rowActions_.copyName;
    rowMenu_->insertActions(before, QList<QAction*>(actions.begin(), actions.end()));
    rowMenu_->insertSeparator(before);
}

void EntryBrowser::BuildHeaderMenu()
{
    // The action is owned by the browser, not by a menu, because the header menu and the View menu
    // share it. It is checked before toggled is connected, so starting from the model's order does
    // not run SortDescendingToggled.
    sortDescending_ = new QAction(QStringLiteral("Sort &descending"), this);
    sortDescending_->setCheckable(true);
    sortDescending_->setChecked(model_.Descending());
    headerMenu_ = new QMenu(&list_);
    headerMenu_->addAction(sortDescending_);
    QAction* fit = AddAction(headerMenu_, QStringLiteral("&Fit columns to their contents"));
    connect(fit, &QAction::triggered, this, [this] { list_.resizeColumnsToContents(); });
    connect(sortDescending_, &QAction::toggled, this,
            [this](bool on) { RunGuarded([&] { SortDescendingToggled(on); }); });
}

void EntryBrowser::ConnectEvents(QWidget& window)
{
    connect(filterBox_, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { ApplyFilter(); }); });
    connect(folderPane_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // An invalid current index maps to folder 0, the root.
                RunGuarded([&] { ChooseFolder(folderModel_->FolderOfIndex(current)); });
            });
    connect(directOnly_, &QCheckBox::toggled, this, [this](bool on) { DirectOnlyToggled(on); });
    // Showing folder 0, the root, lets the filter search every entry again.
    connect(searchAllFolders_, &QToolButton::clicked, this, [this] { RunGuarded([this] { ShowFolder(0); }); });
    // The keyboard's way to the rows' menu, beside the Menu key.
    auto* rowMenuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), &list_);
    // WidgetShortcut: Shift+F10 works only while the list itself has focus.
    rowMenuKey->setContext(Qt::WidgetShortcut);
    connect(rowMenuKey, &QShortcut::activated, this, [this] {
        const QModelIndex current = list_.selectionModel()->currentIndex();
        // The menu opens at the centre of the current row, or at the list's top-left corner when
        // there is no current row.
        ShowRowMenu(current.isValid() ? list_.visualRect(current).center() : QPoint(0, 0));
    });
    connect(&list_, &QAbstractItemView::doubleClicked, this, [this] { Q_EMIT previewAsked(); });
    connect(&list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { ShowRowMenu(at); });
    connect(list_.horizontalHeader(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { headerMenu_->popup(list_.horizontalHeader()->mapToGlobal(at)); });
    connect(list_.selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { QueueStatus(); });
    // A layout change (the rows re-sorted) goes to AfterRearrange; a full reset only needs the
    // status.
    connect(&model_, &QAbstractItemModel::layoutChanged, this, [this] { AfterRearrange(); });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] { QueueStatus(); });
    // Esc resets the brightness as the "esc" button does, also while that
    // button is hidden; in the filter box it empties the filter.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    // WindowShortcut: Esc fires anywhere in the window, not only in the list.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { Escape(); });
}

}  // namespace morvek::app
