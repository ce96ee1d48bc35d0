#include "BackgroundWork.h"

#include <QEventLoop>

#include <exception>
#include <thread>

namespace morvek::app {

bool BackgroundWork::Run(const std::function<void()>& work)
{
    const int mine = ++started_;
    ++running_;
    QEventLoop waiting;
    // An internal fault of the work is raised again here, where the
    // window's error report catches it.
    std::exception_ptr fault;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            fault = std::current_exception();
        }
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    waiting.exec();
    worker.join();
    --running_;
    if (fault)
        std::rethrow_exception(fault);
    return mine == started_;
}

}  // namespace morvek::app
