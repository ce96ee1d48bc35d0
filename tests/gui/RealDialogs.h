#pragma once
// The window's real dialogs, for the tests that answer them as a person
// does: Qt's own file dialogs, and messages and questions shown as message
// boxes over the window instead of recorded.

#include <QWidget>

#include <memory>
#include <optional>

#include "_MyFunc/UserEvents.h"
#include "qtsupport/FileDialogs.h"
#include "qtsupport/QtUserEvents.h"

namespace morvek::testing {

class RealDialogs {
public:
    app::FileDialogs& Files() { return files_; }
    // Messages and questions come up over `window` until Stop.
    void ShowOver(QWidget* window)
    {
        events_ = std::make_unique<app::QtUserEvents>(window);
        scope_.emplace(*events_);
    }
    // Once the window is gone.
    void Stop()
    {
        scope_.reset();
        events_.reset();
    }

private:
    app::QtFileDialogs files_{nullptr};
    std::unique_ptr<app::QtUserEvents> events_;
    std::optional<ScopedUserEvents> scope_;
};

}  // namespace morvek::testing
