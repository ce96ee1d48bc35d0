/*
 * Proposes a save name for the shown picture from the entry's kind, asks for a file as JPEG, BMP
 * or PNG, and writes the picture in the format of the chosen filter. The chosen name stays in
 * SaveDialog1 and is offered the next time.
 */
#include "PictureSaving.h"

#include <algorithm>

#include "EntryPreviews.h"
#include "formats/EntryKind.h"
#include "imaging/PictureWriters.h"

namespace morvek::app {

namespace {

// The entry's name without its "Type" part.
std::string WithoutType(std::string_view name)
{
    // Takes the length of EntryType(name) off the end of the name, so that part must be a suffix
    // of name.
    return std::string(name.substr(0, name.size() - EntryType(name).size()));
}

}  // namespace

void PictureSaving::ProposeNameFor(std::string_view entryName, const EntryPreviews& tm, std::int32_t imageNumber)
{
    switch (KindOfEntry(entryName)) {
    case EntryKind::Xmg:
        SaveDialog1.FileName = WithoutType(entryName);
        break;
    case EntryKind::Tm:
        // With a TM read, the name of the image drawn last; otherwise the entry name without its
        // type, followed by the image number.
        SaveDialog1.FileName =
            !tm.CurrentTM.Chunks.empty() ? tm.TMImageName : WithoutType(entryName) + std::to_string(imageNumber);
        break;
    default:
        break;
    }
}

std::optional<SaveChoice> PictureSaving::AskForFile()
{
    std::optional<SaveChoice> choice = dialogs_.SaveFile(
        SaveDialog1.FileName, {"Jpeg image (*.jpg)", "Bitmap image (*.bmp)", "PNG image (*.png)"}, "jpg");
    if (choice)
        SaveDialog1.FileName = choice->fileName;
    return choice;
}

void PictureSaving::Write(const Bitmap& picture, const SaveChoice& choice)
{
    const PictureFormat formats[] = {PictureFormat::Jpeg, PictureFormat::Bmp, PictureFormat::Png};
    // Filter indexes 0, 1 and 2 pick JPEG, BMP and PNG in dialog order; values outside are
    // clamped, so 5 writes PNG and -1 writes JPEG.
    WritePicture(picture, choice.fileName, formats[std::clamp(choice.filterIndex, 0, 2)]);
}

}  // namespace morvek::app
