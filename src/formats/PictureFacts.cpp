/*
 * Builds the status-bar line for a shown picture. PictureFactsText adds the size and then calls
 * the pictureFacts hook of the entry's format, and the XMG and TM helpers below supply that hook's
 * text by counting tile runs or by looking up the image and palette chunks.
 */
#include "PictureFacts.h"

#include <array>

namespace morvek {

std::string XmgPictureFacts(const TXMGFile& xmg)
{
    // Run kinds: 0 luma/chroma, 1 fill colour, 2 RGB (3 is invalid and paints nothing).
    std::array<std::int64_t, 3> tiles{};
    // Runs whose op code is 3 or above are skipped, and counts are summed into 64-bit totals.
    for (const TXMGTiles& run : xmg.Tiles)
        if (run.OptCode < tiles.size())
            tiles[run.OptCode] += run.Count;
    return "XMG, tiles: " + std::to_string(tiles[0]) + " luma/chroma, " + std::to_string(tiles[1]) + " fill, " +
           std::to_string(tiles[2]) + " RGB";
}

std::string TmPictureFacts(const TTMFile& tm, const std::string& imageName)
{
    const TTMChunkSecond* image = nullptr;
    const TTMChunkSecond* palette = nullptr;
    // The first palette chunk and the first image chunk with a matching name are taken; a missing
    // one is reported as 0.
    for (const TTMChunks& chunk : tm.Chunks) {
        if (chunk.ChunkType == kTmPaletteChunk && !palette)
            palette = &chunk.Body;
        if (chunk.ChunkType == kTmImageChunk && chunk.Body.Name == imageName && !image)
            image = &chunk.Body;
    }
    return "TM image " + imageName + ", " + std::to_string(palette ? palette->Palette.size() : 0) + " colours, " +
           std::to_string(image ? image->MipCount : 0) + " levels";
}

std::string PictureFactsText(const ParsedEntry& parsed, const EntryPicture& picture)
{
    const EntryFormat& format = FormatOf(parsed);
    // No bitmap or no hook for the kind gives an empty string.
    if (!picture.bitmap || !format.pictureFacts)
        return {};
    return std::to_string(picture.width) + " \u00D7 " + std::to_string(picture.height) + " \u00B7 " +
           format.pictureFacts(parsed, picture);
}

}  // namespace morvek
