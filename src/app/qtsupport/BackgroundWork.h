#pragma once
// Long decodes run on a worker thread while the window goes on painting and
// taking input. The caller waits in a local event loop, so its handler reads
// as if the work ran in place. The work talks to nobody: what it has to
// tell comes back with its result. A newer run started meanwhile (a newer
// selection) wins: the older one learns that its result is to be dropped.

#include <QObject>

#include <functional>

namespace morvek::app {

class BackgroundWork final : public QObject {
public:
    // Runs `work` off the window's thread and returns once it is done;
    // false when another run started while this one waited. An exception
    // the work throws comes out of Run.
    bool Run(const std::function<void()>& work);
    bool Busy() const { return running_ > 0; }
    // Runs still waiting learn that their results are to be dropped.
    void Supersede() { ++started_; }

private:
    int started_ = 0;
    int running_ = 0;
};

}  // namespace morvek::app
