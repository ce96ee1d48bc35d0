#pragma once
// What the window asks of the desktop beyond its own widgets: message boxes,
// the Yes/No question, the beep and the key state (as the core's user
// events), and the three file dialogs. The Qt forms below are the real ones;
// tests put scripted stand-ins in their place.

#include <optional>
#include <string>
#include <vector>

#include "_MyFunc/UserEvents.h"

class QString;
class QWidget;

namespace morvek::app {

class QtUserEvents final : public UserEvents {
public:
    explicit QtUserEvents(QWidget* parent) : parent_(parent) {}
    void Beep() override;
    void ShowMessage(const std::string& text) override;
    bool Confirm(const std::string& title, const std::string& question) override;
    bool IsKeyDown(Key key) override;

private:
    QWidget* parent_;
};

struct SaveChoice {
    std::string fileName;
    int filterIndex = 0;  // 0-based position of the chosen filter
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // An existing file, starting from `start`; none when cancelled.
    virtual std::optional<std::string> OpenFile(const std::string& start, const std::vector<std::string>& filters) = 0;
    virtual std::optional<SaveChoice> SaveFile(const std::string& proposed, const std::vector<std::string>& filters,
                                               const std::string& defaultSuffix) = 0;
    // An existing folder, starting at `start`; none when cancelled.
    virtual std::optional<std::string> ChooseFolder(const std::string& instruction, const std::string& start) = 0;
};

class QtFileDialogs final : public FileDialogs {
public:
    explicit QtFileDialogs(QWidget* parent) : parent_(parent) {}
    std::optional<std::string> OpenFile(const std::string& start, const std::vector<std::string>& filters) override;
    std::optional<SaveChoice> SaveFile(const std::string& proposed, const std::vector<std::string>& filters,
                                       const std::string& defaultSuffix) override;
    std::optional<std::string> ChooseFolder(const std::string& instruction, const std::string& start) override;

private:
    QWidget* parent_;
};

// Paths of this system as the window keeps them (raw bytes) and as Qt shows
// them; file names are bytes on Linux, so no byte may be lost either way.
std::string FromQtPath(const QString& path);
QString ToQtPath(const std::string& path);

// The settings file: the program file's name with ".INI", in the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config).
std::string SettingsFilePath();

}  // namespace morvek::app
