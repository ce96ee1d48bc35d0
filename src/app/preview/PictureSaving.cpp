/*
 * Proposes a save name from the entry's format, runs the save dialog with the last-used filter,
 * and writes the picture in the format that filter picks. ProposeNameFor and AskForFile share
 * SaveDialog1.FileName. A proposal seeds the dialog, and the name chosen there stays for the next
 * use when no proposal replaces it.
 */
#include "PictureSaving.h"

#include <algorithm>
#include <cstdlib>

#include "EntryPreviews.h"
#include "formats/EntryFormats.h"
#include "formats/xarc/EntryNames.h"
#include "imaging/PictureWriters.h"
#include "qtsupport/WindowSettings.h"

namespace morvek::app {

namespace {

// A key of its own: the window's section keeps only what it always had.
constexpr const char* kSection = "SavePicture";
// Holds the chosen filter's index as text. A missing or unreadable value reads as 0 through atoi.
constexpr const char* kFilter = "Filter";

}  // namespace

std::optional<std::string> PictureSaving::ProposedNameFor(std::string_view entryName, const EntryPreviews& previews,
                                                          std::int32_t imageNumber)
{
    const EntryFormat& format = FormatOfEntry(entryName);
    // Formats without a proposer give no name, so ProposeNameFor leaves the previous name in
    // place.
    if (!format.proposedSaveName)
        return std::nullopt;
    return EntryRelativePath(
        format.proposedSaveName(entryName, previews.Kept(format.kind), previews.TMImageName, imageNumber));
}

void PictureSaving::ProposeNameFor(std::string_view entryName, const EntryPreviews& previews, std::int32_t imageNumber)
{
    if (std::optional<std::string> name = ProposedNameFor(entryName, previews, imageNumber))
        SaveDialog1.FileName = std::move(*name);
}

std::optional<SaveChoice> PictureSaving::AskForFile()
{
    // The stored index is clamped only for the dialog and compared unclamped below. A stored 7
    // opens on filter 2, and picking filter 2 then writes 2 back.
    const int lastFilter = std::atoi(settings_.OwnValue(kSection, kFilter).value_or("0").c_str());
    std::optional<SaveChoice> choice =
        dialogs_.SaveFile(SaveDialog1.FileName, {"Jpeg image (*.jpg)", "Bitmap image (*.bmp)", "PNG image (*.png)"},
                          "jpg", std::clamp(lastFilter, 0, 2));
    if (!choice)
        return choice;
    SaveDialog1.FileName = choice->fileName;
    if (choice->filterIndex != lastFilter)
        settings_.SaveOwnValue(kSection, kFilter, std::to_string(choice->filterIndex));
    return choice;
}

void PictureSaving::Write(const Bitmap& picture, const SaveChoice& choice)
{
    const PictureFormat formats[] = {PictureFormat::Jpeg, PictureFormat::Bmp, PictureFormat::Png};
    // Indices follow the filter list in AskForFile (0 Jpeg, 1 Bmp, 2 Png), and an out-of-range
    // index clamps to the nearest end.
    WritePicture(picture, choice.fileName, formats[std::clamp(choice.filterIndex, 0, 2)]);
}

}  // namespace morvek::app
