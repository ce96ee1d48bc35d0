#pragma once
// Closes the window, and so saves its settings, when the session ends or the
// process is asked to stop (SIGTERM, SIGHUP: a logout, `kill`, `timeout`)
// rather than dying with the settings unsaved. Nobody may be there to answer
// a question, so the window closes without asking. The signal only writes a
// byte into a pipe; the closing happens in the event loop.

#include <QObject>

class QSocketNotifier;

namespace morvek::app {

class TForm1;

class CloseOnSessionEnd final : public QObject {
public:
    explicit CloseOnSessionEnd(TForm1* window);
    ~CloseOnSessionEnd() override;

private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace morvek::app
