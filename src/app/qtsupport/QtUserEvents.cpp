/*
 * Answers user events with Qt message boxes and the application bell, and keeps repeats down. Beep
 * rings at most once per 100 ms rest, and rings once more afterwards if beeps came in the
 * meantime. ShowMessage shows only the first message of each kind and counts later ones; a kind is
 * the text with its digit runs folded. Once the event loop is idle with no box open, EndAction
 * clears the counts and reports how many messages were held back in the main window's status bar.
 */
#include "QtUserEvents.h"

#include <QApplication>
#include <QCheckBox>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>

#include <cctype>

#include "QtText.h"

namespace morvek::app {

namespace {

constexpr int kBellRestMs = 100;
constexpr int kStatusNoteMs = 10000;
constexpr int kModalRecheckMs = 50;

// Messages that differ only in their numbers ("... Tile: 7") are one kind.
std::string MessageKind(const std::string& text)
{
    std::string kind;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)) || kind.empty() || kind.back() != '#')
            kind += std::isdigit(static_cast<unsigned char>(c)) ? '#' : c;
    return kind;
}

}  // namespace

// A box opens over whatever modal dialog is on top (a progress dialog, say),
// so that it is stacked above it and takes the keys.
QWidget* QtUserEvents::BoxParent() const
{
    QWidget* modal = QApplication::activeModalWidget();
    return modal ? modal : parent_;
}

QtUserEvents::QtUserEvents(QWidget* parent, MessageBox showBox) : parent_(parent), showBox_(std::move(showBox))
{
    // Without a box function, an information box titled with the application's display name is
    // used; a given function takes its place.
    if (!showBox_)
        showBox_ = [this](const QString& text) {
            QMessageBox::information(BoxParent(), QApplication::applicationDisplayName(), text);
        };
}

void QtUserEvents::Beep()
{
    if (bellResting_) {
        // Beeps during the rest are counted, not rung; however many come, one ring follows when
        // the rest ends.
        ++beepsWhileResting_;
        return;
    }
    QApplication::beep();
    bellResting_ = true;
    // The timer is tied to parent_, so it does not fire once parent_ is gone.
    QTimer::singleShot(kBellRestMs, parent_, [this] { RingAgainIfBeepedMeanwhile(); });
}

void QtUserEvents::RingAgainIfBeepedMeanwhile()
{
    bellResting_ = false;
    if (beepsWhileResting_ > 0) {
        beepsWhileResting_ = 0;
        Beep();
    }
}

void QtUserEvents::ShowMessage(const std::string& text)
{
    // try_emplace inserts a zero count only for a new kind, and first tells whether the kind was
    // new.
    const auto [seen, first] = repeats_.try_emplace(MessageKind(text), 0);
    // This is also called for repeats, so the count gets reported even when no box is shown.
    EndActionSoon();
    if (!first) {
        ++seen->second;
        return;
    }
    // boxesOpen_ stays raised while the box's own loop runs, so an EndAction that fires inside
    // that loop waits instead of ending the action part-way.
    ++boxesOpen_;
    showBox_(ToQtText(text));
    --boxesOpen_;
}

// The action ends when the event loop is idle again with no box of ours
// open (a modal box runs the loop too, in the middle of the action).
void QtUserEvents::EndActionSoon()
{
    // Only one end is pending at a time, however many messages arrive.
    if (actionEndPending_)
        return;
    actionEndPending_ = true;
    QTimer::singleShot(0, parent_, [this] { EndAction(); });
}

void QtUserEvents::EndAction()
{
    actionEndPending_ = false;
    if (boxesOpen_ > 0) {
        actionEndPending_ = true;
        QTimer::singleShot(kModalRecheckMs, parent_, [this] { EndAction(); });
        return;
    }
    // Adds up the hidden repeats of all kinds: three kinds seen 1, 0 and 4 more times give 5.
    long long folded = 0;
    for (const auto& [kind, count] : repeats_)
        folded += count;
    repeats_.clear();
    auto* window = qobject_cast<QMainWindow*>(parent_);
    // Without a main window, the counts are still cleared, just not reported.
    if (folded > 0 && window)
        window->statusBar()->showMessage(
            QStringLiteral("%1 more messages like those shown were not shown again").arg(folded), kStatusNoteMs);
}

bool QtUserEvents::Confirm(const std::string& title, const std::string& question)
{
    return QMessageBox::question(BoxParent(), ToQtText(title), ToQtText(question), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

ReplaceAnswer QtUserEvents::AskReplace(const std::string& title, const std::string& question)
{
    QMessageBox box(QMessageBox::Question, ToQtText(title), ToQtText(question), QMessageBox::Yes | QMessageBox::No,
                    BoxParent());
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    auto* forAll = new QCheckBox(QStringLiteral("Do the same for all remaining files"), &box);
    box.setCheckBox(forAll);
    const bool yes = box.exec() == QMessageBox::Yes;
    // The check box turns the single answer into one that holds for all remaining files.
    if (forAll->isChecked())
        return yes ? ReplaceAnswer::YesToAll : ReplaceAnswer::NoToAll;
    return yes ? ReplaceAnswer::Yes : ReplaceAnswer::No;
}

YesNoCancel QtUserEvents::AskYesNoCancel(const std::string& title, const std::string& question)
{
    switch (QMessageBox::question(BoxParent(), ToQtText(title), ToQtText(question),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return YesNoCancel::Yes;
    case QMessageBox::No:
        return YesNoCancel::No;
    default:
        // Any result other than Yes or No, including Cancel, answers Cancel.
        return YesNoCancel::Cancel;
    }
}

bool QtUserEvents::IsKeyDown(Key key)
{
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    // Any key other than Shift is checked as the Control modifier.
    return held.testFlag(key == Key::Shift ? Qt::ShiftModifier : Qt::ControlModifier);
}

}  // namespace morvek::app
