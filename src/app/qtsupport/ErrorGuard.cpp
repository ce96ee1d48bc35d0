/*
 * Runs a command so that a standard exception becomes a message to the person instead of ending
 * the program, and tells whether a nested event loop, a modal dialog or a popup is active.
 */
#include "ErrorGuard.h"

#include <QApplication>
#include <QThread>

#include <exception>

#include "_MyFunc/Errors.h"
#include "_MyFunc/UserEvents.h"

namespace morvek::app {

void RunGuarded(const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& error) {
        ShowMessage(ErrorReportText(error));
    }
}

bool CommandRunning()
{
    // A loop level above 1 means an event loop is running inside the main one, such as a modal
    // box's loop or a local wait loop.
    return QThread::currentThread()->loopLevel() > 1 || QApplication::activeModalWidget() != nullptr ||
           QApplication::activePopupWidget() != nullptr;
}

}  // namespace morvek::app
