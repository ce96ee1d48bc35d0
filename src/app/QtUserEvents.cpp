/*
 * Answers the core's user events with Qt: the system beep, an information box titled with the
 * application's display name, a Yes/No question that defaults to No, a replace question with a
 * do-for-all box, and a live query of Shift or Control. Texts cross over as Latin-1 through
 * ToQtText.
 */
#include "QtUserEvents.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>

#include "QtText.h"

namespace morvek::app {

void QtUserEvents::Beep()
{
    QApplication::beep();
}

void QtUserEvents::ShowMessage(const std::string& text)
{
    QMessageBox::information(parent_, QApplication::applicationDisplayName(), ToQtText(text));
}

bool QtUserEvents::Confirm(const std::string& title, const std::string& question)
{
    return QMessageBox::question(parent_, ToQtText(title), ToQtText(question), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

ReplaceAnswer QtUserEvents::AskReplace(const std::string& title, const std::string& question)
{
    QMessageBox box(QMessageBox::Question, ToQtText(title), ToQtText(question), QMessageBox::Yes | QMessageBox::No,
                    parent_);
    // No is both the default and the Escape answer, so Enter or Escape never replace a file.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    // Owned by box, so it goes when the dialog does.
    auto* forAll = new QCheckBox(QStringLiteral("Do the same for all remaining files"), &box);
    box.setCheckBox(forAll);
    const bool yes = box.exec() == QMessageBox::Yes;
    // A checked box turns the answer into its "to all" form.
    if (forAll->isChecked())
        return yes ? ReplaceAnswer::YesToAll : ReplaceAnswer::NoToAll;
    return yes ? ReplaceAnswer::Yes : ReplaceAnswer::No;
}

bool QtUserEvents::IsKeyDown(Key key)
{
    // Asks the keyboard's state at this moment, not the state stored with the last input event;
    // every key other than Shift tests Control.
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    return held.testFlag(key == Key::Shift ? Qt::ShiftModifier : Qt::ControlModifier);
}

}  // namespace morvek::app
