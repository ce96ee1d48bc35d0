/*
 * Lists the archive as opened, then each done step, then each undone step greyed, and turns the
 * line chosen into a number of steps to take back or make again. Row k stands for the archive just
 * after the k-th change, so row 0 is the archive as opened and the current row is done.size().
 * savedAfter is compared with these same row numbers to mark the saved line.
 */
#include "HistoryDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "qtsupport/QtText.h"

namespace morvek::app {

namespace {

// Step labels start in lower case so they read after "Undo "; here the first letter is raised. An
// empty label stays empty.
QString AsLine(const std::string& label)
{
    QString line = ToQtText(label);
    if (!line.isEmpty())
        line[0] = line[0].toUpper();
    return line;
}

}  // namespace

std::optional<HistoryChoice> ChooseFromHistory(const History& history, QWidget* parent)
{
    const std::vector<std::string>& done = history.done;
    const std::vector<std::string>& undone = history.undone;
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("History"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* caption = new QLabel(QStringLiteral("Go back or forth to just after the chosen change:"), &dialog);
    auto* steps = new QListWidget(&dialog);
    steps->setObjectName(QStringLiteral("HistorySteps"));
    steps->setAccessibleName(QStringLiteral("Changes made"));
    caption->setBuddy(steps);
    // What a line says besides the change: whether it was taken back, and
    // whether the archive on disk stands there.
    const auto notes = [&](std::size_t line, bool takenBack) {
        QStringList said;
        if (takenBack)
            said << QStringLiteral("taken back");
        if (history.savedAfter == line)
            said << QStringLiteral("saved");
        return said.isEmpty() ? QString() : QStringLiteral(" (") + said.join(QStringLiteral(", ")) + QLatin1Char(')');
    };
    steps->addItem(QStringLiteral("The archive as opened") + notes(0, false));
    for (const std::string& label : done)
        steps->addItem(AsLine(label) + notes(static_cast<std::size_t>(steps->count()), false));
    for (const std::string& label : undone) {
        auto* item = new QListWidgetItem(AsLine(label) + notes(static_cast<std::size_t>(steps->count()), true), steps);
        // Undone lines take the list palette's disabled text colour.
        item->setForeground(steps->palette().brush(QPalette::Disabled, QPalette::Text));
    }
    // Wide enough for the longest line, so that the notes at its end show.
    const int wanted = steps->sizeHintForColumn(0) + 2 * steps->frameWidth() +
                       steps->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Capped at 900 pixels, so one very long label cannot widen the dialog past that.
    steps->setMinimumWidth(std::min(wanted, 900));
    const int now = static_cast<int>(done.size());
    // The list opens on where the archive stands: with 3 done steps, row 3.
    steps->setCurrentRow(now);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(steps, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    layout->addWidget(caption);
    layout->addWidget(steps, 1);
    layout->addWidget(buttons);
    steps->setFocus();
    // Cancelling, staying on the current row, or having no row at all is no choice.
    if (dialog.exec() != QDialog::Accepted || steps->currentRow() == now || steps->currentRow() < 0)
        return std::nullopt;
    const int chosen = steps->currentRow();
    // With 3 done and 2 undone, row 1 gives undo 2, and row 5 gives redo 2.
    return chosen < now ? HistoryChoice{now - chosen, 0} : HistoryChoice{0, chosen - now};
}

}  // namespace morvek::app
