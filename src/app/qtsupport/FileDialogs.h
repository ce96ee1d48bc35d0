#pragma once
// The file dialogs the window asks: an archive to open, files to add to it,
// a picture or archive file to save and a destination folder. The Qt forms below are the real ones;
// tests put scripted stand-ins in their place.

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace morvek::app {

struct SaveChoice {
    std::string fileName;
    int filterIndex = 0;  // 0-based position of the chosen filter
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // An existing file, starting from `start`; none when cancelled.
    virtual std::optional<std::string> OpenFile(const std::string& start, const std::vector<std::string>& filters) = 0;
    // Existing files, several at once; empty when cancelled.
    virtual std::vector<std::string> OpenFiles(const std::string& start, const std::vector<std::string>& filters) = 0;
    // A file to write, starting with the filter `filterIndex`; a name typed
    // without an extension gets the chosen filter's (`defaultSuffix` for a
    // filter of any file).
    virtual std::optional<SaveChoice> SaveFile(const std::string& proposed, const std::vector<std::string>& filters,
                                               const std::string& defaultSuffix, int filterIndex = 0) = 0;
    // An existing folder, starting at `start`; none when cancelled.
    virtual std::optional<std::string> ChooseFolder(const std::string& instruction, const std::string& start) = 0;
};

// "bmp" for "Bitmap image (*.bmp)"; none for a filter of any file or of
// several patterns.
std::optional<std::string> SuffixOfFilter(const std::string& filter);

class QtFileDialogs final : public FileDialogs {
public:
    explicit QtFileDialogs(QWidget* parent) : parent_(parent) {}
    std::optional<std::string> OpenFile(const std::string& start, const std::vector<std::string>& filters) override;
    std::vector<std::string> OpenFiles(const std::string& start, const std::vector<std::string>& filters) override;
    std::optional<SaveChoice> SaveFile(const std::string& proposed, const std::vector<std::string>& filters,
                                       const std::string& defaultSuffix, int filterIndex) override;
    std::optional<std::string> ChooseFolder(const std::string& instruction, const std::string& start) override;

private:
    QWidget* parent_;
};

}  // namespace morvek::app
