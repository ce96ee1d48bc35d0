#pragma once
// The window's settings file: the placement and four control properties of
// the window, the brightness factor and the recent archives. The file is
// read once each time the window is shown; every change is written back at
// once, as a whole, keeping the keys this program does not know.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <string>
#include <vector>

#include "settings/IniFile.h"

namespace morvek::app {

// What the window stores of itself; a value missing from the file (or not a
// number where one is expected) stays empty.
struct StoredFormState {
    std::optional<QPoint> position;
    std::optional<QSize> size;  // only a size with both sides positive
    bool maximized = false;
    std::optional<std::string> openDialogFileName;
    std::optional<int> listHeight;  // only a positive height
    std::optional<bool> scaleImageTwice;
    std::optional<bool> showMipmaps;
};

// The window as it is when it closes.
struct FormState {
    QRect placement;  // the normal placement, also while maximized
    bool maximized = false;
    std::string openDialogFileName;
    int listHeight = 0;
    bool scaleImageTwice = false;
    bool showMipmaps = false;
};

class WindowSettings {
public:
    static constexpr int kRecentArchives = 8;

    // Reads the file again; the window does so at every show.
    void Reload();

    StoredFormState StoredState() const;
    // The stored factor, when its text converts to a number.
    std::optional<float> Brightness() const;
    // The recent archives as stored, newest first.
    std::vector<std::string> RecentArchives() const;

    // The brightness factor is written with its default "1" when none is
    // stored yet, and otherwise left as its own text.
    void SaveFormState(const FormState& state);
    void SaveBrightness(float factor);
    // Puts the archive (made absolute) first among the recent archives.
    void RememberRecent(const std::string& path);

    // Values of the window's additions, kept in sections of their own.
    std::optional<std::string> OwnValue(const std::string& section, const std::string& key) const;
    void SaveOwnValue(const std::string& section, const std::string& key, const std::string& value);

private:
    const IniFile& File() const;
    IniFile& FileToChange();
    void Save();

    mutable std::optional<IniFile> file_;  // read when first needed, then at every show
};

}  // namespace morvek::app
