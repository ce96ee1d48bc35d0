#pragma once
// The file the "Save picture ..." command writes: the name proposed for the
// shown entry, the save dialog and the picture file in the chosen format.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "imaging/Bitmap.h"
#include "qtsupport/FileDialogs.h"

namespace morvek::app {

class EntryPreviews;
class WindowSettings;

class PictureSaving {
public:
    PictureSaving(FileDialogs& dialogs, WindowSettings& settings) : dialogs_(dialogs), settings_(settings) {}

    // An XMG entry proposes its name without the extension; a TM entry the
    // image shown (when the texture has chunks) or its name without the
    // extension and the image number; other entries keep the last name.
    // A "\" between folders becomes this system's folder separator.
    void ProposeNameFor(std::string_view entryName, const EntryPreviews& previews, std::int32_t imageNumber);
    static std::optional<std::string> ProposedNameFor(std::string_view entryName, const EntryPreviews& previews,
                                                      std::int32_t imageNumber);
    // The file and format chosen; none when cancelled. The dialog starts
    // with the format chosen last, also in an earlier run.
    std::optional<SaveChoice> AskForFile();
    // The format follows the chosen filter, not the name's extension.
    static void Write(const Bitmap& picture, const SaveChoice& choice);

    // The dialog keeps the last name between uses.
    struct {
        std::string FileName;
    } SaveDialog1;

private:
    FileDialogs& dialogs_;
    WindowSettings& settings_;
};

}  // namespace morvek::app
