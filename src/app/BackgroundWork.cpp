/*
 * Runs work on a new thread while the calling thread spins a local event loop, so the window stays
 * responsive. On the worker, user events go to WindowThreadEvents, which runs each on the thread
 * of this object through a blocking queued call. There it forwards to the sink installed on that
 * thread. A fault thrown by the work is carried back and rethrown by Run.
 */
#include "BackgroundWork.h"

#include <QEventLoop>

#include <exception>
#include <thread>

#include "_MyFunc/UserEvents.h"

namespace morvek::app {

namespace {

// Hands each event to the window's thread and waits for its answer there.
class WindowThreadEvents final : public UserEvents {
public:
    explicit WindowThreadEvents(QObject& windowThread) : windowThread_(windowThread) {}

    void Beep() override { OnWindowThread([] { morvek::Beep(); }); }
    void ShowMessage(const std::string& text) override { OnWindowThread([&] { morvek::ShowMessage(text); }); }
    bool Confirm(const std::string& title, const std::string& question) override
    {
        bool answer = false;
        OnWindowThread([&] { answer = ConfirmYesNo(title, question); });
        return answer;
    }
    ReplaceAnswer AskReplace(const std::string& title, const std::string& question) override
    {
        ReplaceAnswer answer = ReplaceAnswer::No;
        OnWindowThread([&] { answer = morvek::AskReplace(title, question); });
        return answer;
    }
    bool IsKeyDown(Key key) override
    {
        bool down = false;
        OnWindowThread([&] { down = morvek::IsKeyDown(key); });
        return down;
    }

private:
    template <class Call>
    void OnWindowThread(Call call)
    {
        // The blocking connection waits until the call returns, which is why the lambdas may
        // capture locals by reference. It must not be used from windowThread_'s own thread.
        QMetaObject::invokeMethod(&windowThread_, call, Qt::BlockingQueuedConnection);
    }
    QObject& windowThread_;
};

}  // namespace

bool BackgroundWork::Run(const std::function<void()>& work)
{
    const int mine = ++started_;
    ++running_;
    QEventLoop waiting;
    WindowThreadEvents events(*this);
    // An internal fault of the work is raised again here, where the
    // window's error report catches it.
    std::exception_ptr fault;
    std::thread worker([&] {
        try {
            const ScopedThreadUserEvents forward(events);
            work();
        } catch (...) {
            fault = std::current_exception();
        }
        // Queued, so quit runs inside waiting.exec() on the calling thread after the work has
        // ended.
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // While waiting, this loop also serves the worker's blocking calls; without it they could
    // never run.
    waiting.exec();
    worker.join();
    --running_;
    if (fault)
        std::rethrow_exception(fault);
    // False when another Run began during this one's event loop, from an event handled there.
    return mine == started_;
}

}  // namespace morvek::app
