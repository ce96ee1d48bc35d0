#include "ImportPicture.h"

#include "EntryKind.h"
#include "formats/tm/TmEncode.h"
#include "formats/xmg/XmgEncode.h"

namespace morvek {

EditProblem ImportPicture(ArchiveEditor& editor, std::int32_t index, const Bitmap& picture,
                          const ImportSettings& settings, Notices& notices)
{
    if (index < 0 || static_cast<std::size_t>(index) >= editor.Entries().size())
        return "There is no entry " + std::to_string(index);
    const std::string name = editor.Entries()[static_cast<std::size_t>(index)].name;
    const EntryKind kind = KindOfEntry(name);
    if (kind != EntryKind::Xmg && kind != EntryKind::Tm)
        return "\"" + name + "\" is not an .xmg or .tm entry; only those take pictures";
    if (picture.Width() < 1 || picture.Height() < 1)
        return std::string("The picture has no pixels");
    const Result<std::string> bytes = editor.EntryBytes(index);
    if (!bytes)
        return bytes.Reason();

    if (kind == EntryKind::Xmg) {
        TXMGFile xmg;
        ReadXMG(AsBytes(bytes->substr(0, 28)), xmg, notices);
        const XmgEncoding encoding = settings.lossy ? XmgEncoding::Lossy : XmgEncoding::Lossless;
        return editor.ReplaceWithBytes(index, EncodeXmg(picture, HeaderOf(xmg), encoding));
    }
    const Result<std::string> texture = ReplaceTmImage(AsBytes(*bytes), settings.imageNumber, picture, notices);
    if (!texture)
        return "\"" + name + "\": " + texture.Reason();
    return editor.ReplaceWithBytes(index, *texture);
}

}  // namespace morvek
