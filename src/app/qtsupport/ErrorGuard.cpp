#include "ErrorGuard.h"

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

}  // namespace morvek::app
