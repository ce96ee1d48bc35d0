/*
 * Forwards each user event to the wrapped target on the thread that owns guiObject_, so that code
 * on other threads can ask questions and show messages. On that thread itself the call runs
 * directly. From any other thread the caller blocks until the GUI thread has run the call, and the
 * answer is copied back.
 */
#include "GuiThreadEvents.h"

#include <QObject>
#include <QThread>

#include <type_traits>

namespace morvek::app {

template <class Call>
auto GuiThreadEvents::OnGuiThread(Call call)
{
    // A blocking queued call from the owning thread would wait on itself forever, so that case
    // calls straight through.
    if (QThread::currentThread() == guiObject_->thread())
        return call();
    std::invoke_result_t<Call> answer{};
    QMetaObject::invokeMethod(guiObject_, [&] { answer = call(); }, Qt::BlockingQueuedConnection);
    return answer;
}

void GuiThreadEvents::Beep()
{
    OnGuiThread([this] {
        target_.Beep();
        // Returns true only so that the result type is not void, because OnGuiThread
        // default-constructs its answer.
        return true;
    });
}

void GuiThreadEvents::ShowMessage(const std::string& text)
{
    OnGuiThread([&] {
        target_.ShowMessage(text);
        return true;
    });
}

bool GuiThreadEvents::Confirm(const std::string& title, const std::string& question)
{
    return OnGuiThread([&] { return target_.Confirm(title, question); });
}

ReplaceAnswer GuiThreadEvents::AskReplace(const std::string& title, const std::string& question)
{
    return OnGuiThread([&] { return target_.AskReplace(title, question); });
}

bool GuiThreadEvents::IsKeyDown(Key key)
{
    return OnGuiThread([&] { return target_.IsKeyDown(key); });
}

}  // namespace morvek::app
