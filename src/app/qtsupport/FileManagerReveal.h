#pragma once
// "Open containing folder": the desktop's file manager shows the file's
// folder with the file selected, through the freedesktop interface file
// managers offer on the session bus (org.freedesktop.FileManager1,
// ShowItems). Without a session bus, or when no file manager answers there,
// the folder is opened as any folder is, without the selection.

#include <QDBusConnection>
#include <QString>

#include <utility>

namespace morvek::app {

class FileManagerReveal {
public:
    explicit FileManagerReveal(QDBusConnection bus = QDBusConnection::sessionBus()) : bus_(std::move(bus)) {}

    // Returns at once; an answer that never comes costs the fallback a few
    // seconds, not the window its responsiveness.
    void Show(const QString& filePath) const;

private:
    QDBusConnection bus_;
};

}  // namespace morvek::app
