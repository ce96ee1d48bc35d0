/*
 * Forwards user events from any thread to a target on the GUI object's thread and blocks the
 * caller until the answer comes back. OnGuiThread either runs the call directly on that thread or
 * queues it there with a blocking connection. AskOnGuiThread adds the asking callback before and
 * after the call.
 */
#include "GuiThreadEvents.h"

#include <QObject>
#include <QThread>

#include <type_traits>

namespace morvek::app {

template <class Call> auto GuiThreadEvents::OnGuiThread(Call call)
{
    if (QThread::currentThread() == guiObject_->thread())
        return call();
    // The answer starts default-constructed and is filled in by the queued lambda.
    // BlockingQueuedConnection returns only after that lambda has run, so the captured references
    // stay valid while it runs.
    std::invoke_result_t<Call> answer{};
    QMetaObject::invokeMethod(
        guiObject_, [&] { answer = call(); }, Qt::BlockingQueuedConnection);
    return answer;
}

template <class Call> auto GuiThreadEvents::AskOnGuiThread(Call call)
{
    return OnGuiThread([&] {
        if (asking_)
            asking_(true);
        const auto answer = call();
        if (asking_)
            asking_(false);
        return answer;
    });
}

void GuiThreadEvents::Beep()
{
    OnGuiThread([this] {
        // Returns true only so that OnGuiThread has a non-void result to carry back.
        target_.Beep();
        return true;
    });
}

void GuiThreadEvents::ShowMessage(const std::string& text)
{
    AskOnGuiThread([&] {
        target_.ShowMessage(text);
        return true;
    });
}

bool GuiThreadEvents::Confirm(const std::string& title, const std::string& question)
{
    return AskOnGuiThread([&] { return target_.Confirm(title, question); });
}

ReplaceAnswer GuiThreadEvents::AskReplace(const std::string& title, const std::string& question)
{
    return AskOnGuiThread([&] { return target_.AskReplace(title, question); });
}

bool GuiThreadEvents::IsKeyDown(Key key)
{
    return OnGuiThread([&] { return target_.IsKeyDown(key); });
}

}  // namespace morvek::app
