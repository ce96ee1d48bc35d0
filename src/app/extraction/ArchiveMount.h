#pragma once
// File → "Mount as folder": the open archive mounted read-only on a fresh
// folder by the morvek program (`morvek mount`), and that folder shown in the
// file manager. The action is there only when the morvek program is; the
// window's archives stay mounted until it closes.

#include <QObject>

#include <map>
#include <string>

class QAction;
class QMenu;

namespace morvek::app {

class OpenedArchive;

class ArchiveMount final : public QObject {
public:
    // Adds the action at the end of `menu`; it mounts `archive`. `program`
    // is the morvek program to run.
    ArchiveMount(QMenu& menu, std::string program, const OpenedArchive& archive, QObject* parent);
    ~ArchiveMount() override;

    // The morvek program beside the window's own.
    static std::string ProgramBesideWindow();

    // Enabled by the window while an archive is open.
    QAction* Action() const { return action_; }
    // Unmounts every archive this window mounted and removes their folders.
    void UnmountAll();

private:
    void Mount();
    void Mounted(const std::string& archive, const std::string& mountPoint);

    QAction* action_;
    std::string program_;
    const OpenedArchive& archive_;
    std::map<std::string, std::string> mountPoints_;  // by archive
};

}  // namespace morvek::app
