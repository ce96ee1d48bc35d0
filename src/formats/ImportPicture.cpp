/*
 * Checks an import request step by step and only then passes the entry's current bytes, the
 * picture and the settings to the encoder of the entry's kind. The encoder's output replaces the
 * entry in the editor, and every refusal returns before the editor is touched.
 */
#include "ImportPicture.h"

namespace morvek {

Result<void> ImportPicture(ArchiveEditor& editor, std::int32_t index, const Bitmap& picture,
                           const ImportSettings& settings, Notices& notices)
{
    // The cast to size_t happens only after the negative test, so a negative index cannot wrap to
    // a huge value and slip past the bound.
    if (index < 0 || static_cast<std::size_t>(index) >= editor.Entries().size())
        return Problem("There is no entry " + std::to_string(index));
    const std::string name = editor.Entries()[static_cast<std::size_t>(index)].name;
    const EntryFormat& format = FormatOfEntry(name);
    if (!format.importPicture)
        return Problem("\"" + name + "\" is not an .xmg or .tm entry; only those take pictures");
    if (picture.Width() < 1 || picture.Height() < 1)
        return Problem("The picture has no pixels");
    const Result<std::string> bytes = editor.EntryBytes(index);
    if (!bytes)
        return Problem(bytes.Reason());
    const Result<std::string> encoded = format.importPicture(AsBytes(*bytes), picture, settings, notices);
    if (!encoded)
        return Problem("\"" + name + "\": " + encoded.Reason());
    return editor.ReplaceWithBytes(index, *encoded);
}

}  // namespace morvek
