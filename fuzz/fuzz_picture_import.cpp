// The PNG, JPEG and BMP readers on arbitrary bytes, and every picture they
// give (up to a few thousand pixels, so that many inputs are tried) put
// into an XMG and a TM entry of an archive through the editor, as the
// window and `morvek import` put them: all take it, the XMG draws back as
// the picture itself, and the TM image at its size, as the picture itself
// when its palette holds every colour; in a TM whose palette another image
// shares, both images draw at their sizes. The small target passes over files
// whose headers claim more than a few thousand pixels: the big one decodes
// those too, up to the readers' own limits.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ClaimedPictureSize.h"
#include "Colours.h"
#include "Fail.h"
#include "FuzzBudget.h"
#include "FuzzFiles.h"
#include "fixtures/TmEncoder.h"
#include "fixtures/XArcBuilder.h"
#include "fixtures/XmgEncoder.h"
#include "formats/DecodeEntry.h"
#include "formats/ImportPicture.h"
#include "imaging/PictureReaders.h"

namespace {

using morvek::fuzz::Fail;

using morvek::Bitmap;
using morvek::fuzz::ColourCount;

// Picture files of up to 64 KiB (the small target: its own 4 KiB): larger
// ones are larger pictures, decoded by the same code, only more slowly.
constexpr std::size_t kLargestInput = std::min(morvek::fuzz::kLargestInput, std::size_t{64} << 10);
constexpr std::int32_t kXmgEntry = 0;
constexpr std::int32_t kTmEntry = 1;
constexpr std::int32_t kSharedTmEntry = 2;

// An archive of an XMG entry, a TM entry whose image has a 216-colour
// palette of its own and one whose two images share such a palette,
// written by the fixture writers.
std::string PictureArchive()
{
    using namespace morvek::fixtures;
    const std::uint8_t fill[3] = {10, 20, 30};
    TmFileSpec texture;
    texture.chunks = {ColourCubePalette(), EncodeTmImage("image", TestCard(6, 4, fill))};
    TmFileSpec shared = texture;
    shared.chunks.push_back(EncodeTmImage("other", TestCard(3, 5, fill)));
    return BuildXArc(
        {{"a.xmg", EncodeXmg(TestCard(5, 3, fill), fill)}, {"b.tm", BuildTm(texture)}, {"c.tm", BuildTm(shared)}});
}

// The picture entry `index` of the editor's plan draws (its image
// `image`), or none.
std::unique_ptr<Bitmap> Drawn(const morvek::ArchiveEditor& editor, std::int32_t index, morvek::EntryKind kind,
                              std::int32_t image = 1)
{
    const morvek::Result<std::string> bytes = editor.EntryBytes(index);
    if (!bytes)
        Fail("the imported entry cannot be read: " + bytes.Reason());
    morvek::DecodeRequest request;
    request.choice = {image, false};
    return morvek::DecodeEntry(kind, morvek::AsBytes(*bytes), request).picture.bitmap;
}

bool Same(const Bitmap& a, const Bitmap& b, bool pixelsToo)
{
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           (!pixelsToo || std::memcmp(a.Bytes(), b.Bytes(), a.ByteCount()) == 0);
}

void Import(const Bitmap& picture)
{
    const std::filesystem::path path = morvek::fuzz::EmptyScratchFolder() / "pictures.xarc";
    morvek::fuzz::WriteWholeFile(path, PictureArchive());
    morvek::Notices notices;
    morvek::Result<morvek::ArchiveEditor> editor = morvek::ArchiveEditor::Open(path.string(), {}, notices);
    if (!editor)
        Fail("cannot open the archive: " + editor.Reason());
    if (const morvek::Result<void> xmg = morvek::ImportPicture(*editor, kXmgEntry, picture, {}, notices); xmg.Failed())
        Fail("the XMG entry refused the picture: " + xmg.Reason());
    if (const morvek::Result<void> tm = morvek::ImportPicture(*editor, kTmEntry, picture, {}, notices); tm.Failed())
        Fail("the TM entry refused the picture: " + tm.Reason());
    const std::unique_ptr<Bitmap> xmg = Drawn(*editor, kXmgEntry, morvek::EntryKind::Xmg);
    if (!xmg || !Same(*xmg, picture, true))
        Fail("the XMG entry draws back another picture");
    const std::unique_ptr<Bitmap> tm = Drawn(*editor, kTmEntry, morvek::EntryKind::Tm);
    const std::size_t paletteLength = 216;
    if (!tm || !Same(*tm, picture, ColourCount(picture) <= paletteLength))
        Fail("the TM entry draws back another picture");
    // The palette the picture's image shares is chosen again, and the
    // other image drawn again in it at its size.
    if (const morvek::Result<void> shared = morvek::ImportPicture(*editor, kSharedTmEntry, picture, {}, notices);
        shared.Failed())
        Fail("the TM entry of a shared palette refused the picture: " + shared.Reason());
    const std::unique_ptr<Bitmap> first = Drawn(*editor, kSharedTmEntry, morvek::EntryKind::Tm);
    const std::unique_ptr<Bitmap> other = Drawn(*editor, kSharedTmEntry, morvek::EntryKind::Tm, 2);
    if (!first || !Same(*first, picture, false) || !other || other->Width() != 3 || other->Height() != 5)
        Fail("the TM entry of a shared palette draws back pictures of other sizes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kLargestInput)
        return 0;
    const std::optional<morvek::fuzz::ClaimedSize> claimed =
        morvek::fuzz::ClaimedPictureSize(morvek::ByteView(data, size));
    if (claimed && !morvek::fuzz::BuildsPicture(claimed->width, claimed->height))
        return 0;
    const morvek::Result<std::unique_ptr<Bitmap>> picture =
        morvek::DecodePicture(morvek::ByteView(data, size), "picture");
    if (!picture)
        return 0;
    const Bitmap& decoded = **picture;
    if (decoded.Width() < 1 || decoded.Height() < 1)
        Fail("gave a picture without pixels");
    if (std::int64_t{decoded.Width()} * decoded.Height() <= morvek::fuzz::kSmallPicturePixels)
        Import(decoded);
    return 0;
}
