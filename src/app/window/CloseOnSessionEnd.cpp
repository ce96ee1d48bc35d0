/*
 * Routes two stop requests to the window's close without questions: the session's commit-data
 * request directly, and SIGTERM or SIGHUP through a socket pair. The signal handler only writes a
 * byte into one end; a notifier on the other end reads it in the event loop and closes the window.
 * The destructor restores default signal handling before closing the pair.
 */
#include "CloseOnSessionEnd.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>

#include "TForm1.h"

namespace morvek::app {

namespace {

// Both ends are plain globals, because the C signal handler can reach no object.
int signalPipe[2] = {-1, -1};

extern "C" void WriteSignalByte(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(signalPipe[0], &byte, 1);
}

}  // namespace

CloseOnSessionEnd::CloseOnSessionEnd(TForm1* window) : QObject(window)
{
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, window,
                     [window] { window->CloseWithoutQuestions(); });
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    notifier_ = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    QObject::connect(notifier_, &QSocketNotifier::activated, window, [window] {
        char byte = 0;
        [[maybe_unused]] const ssize_t ignored = ::read(signalPipe[1], &byte, 1);
        window->CloseWithoutQuestions();
    });
    struct sigaction action {};
    action.sa_handler = WriteSignalByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

CloseOnSessionEnd::~CloseOnSessionEnd()
{
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
    delete notifier_;
    notifier_ = nullptr;
    for (int& fd : signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

}  // namespace morvek::app
