#include "QtUserEvents.h"

#include <QApplication>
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

bool QtUserEvents::IsKeyDown(Key key)
{
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    return held.testFlag(key == Key::Shift ? Qt::ShiftModifier : Qt::ControlModifier);
}

}  // namespace morvek::app
