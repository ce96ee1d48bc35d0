/*
 * Draws one image of a parsed TM as an RGB bitmap and describes the container in text. Images are
 * numbered by a single walk over the chunk list, which pairs each image chunk with the palette
 * chunk last met before it; ChooseTmChunks and TmNumberedImages both take their answers from that
 * walk. A TmChoice names the two records, and RecordsOf checks that they really are a palette and
 * an image. The drawers then lay the mipmap levels out with WalkMipLevels. MeasureLevels sizes the
 * bitmap first, and because it is created unpainted every byte must be written once: DrawLevel
 * writes the levels and WhitenRows the rows around them.
 */
#include "TmPicture.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "MipLevels.h"
#include "PaletteRows.h"
#include "_MyFunc/NumberFormat.h"

namespace morvek {

namespace {

// Width and height of the stacked picture.
struct Layout {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// The bitmap's size after drawing `levels` levels: it widens to the widest
// level and ends at the last level's bottom. Levels past those with pixels
// are empty and only add their gap.
Layout MeasureLevels(std::int64_t w, std::int64_t h, std::int64_t levels)
{
    Layout layout;
    std::int64_t nextTop = 0;
    WalkMipLevels(w, h, std::min<std::int64_t>(levels, kMipLevelsWithPixels), [&](const MipLevel& level) {
        layout.width = std::max(layout.width, level.width);
        layout.height = level.top + level.height;
        nextTop = level.top + level.height + kMipLevelGap;
        return true;
    });
    // Example: with K levels that have pixels and levels = K + 3, the height is the bottom of the
    // last drawn level plus one gap for the next level and two more, three gaps in all.
    if (levels > kMipLevelsWithPixels)
        layout.height = nextTop + (levels - 1 - kMipLevelsWithPixels) * kMipLevelGap;
    layout.height = std::max<std::int64_t>(layout.height, 0);
    return layout;
}

// Indices past the palette have no colour: each is told as a beep and
// leaves the pixel white.
void DrawRow(std::uint8_t* row, const std::uint8_t* indices, std::int64_t count, const PaletteChannels& colours,
             Notices& notices)
{
    const auto total = static_cast<std::size_t>(count);
    std::size_t x = 0;
    while (x < total) {
        // ExpandKnownIndices converts a run starting at x and returns how many pixels it wrote;
        // the pixel it stopped at, if any, is handled below on its own before the next run.
        x += ExpandKnownIndices(indices + x, total - x, colours, row + 3 * x);
        if (x == total)
            break;
        const std::uint8_t v = indices[x];
        // Indices below colours.known have a colour, and its red, green and blue go to the pixel's
        // three consecutive bytes.
        if (v < colours.known) {
            row[3 * x] = colours.red[v];
            row[3 * x + 1] = colours.green[v];
            row[3 * x + 2] = colours.blue[v];
        } else {
            std::fill_n(row + 3 * x, 3, 0xFF);
            notices.Beep();
        }
        ++x;
    }
}

// Level bytes the data did not cover count as index 0.
void DrawLevel(Bitmap& bitmap, const std::vector<std::uint8_t>* stored, const MipLevel& level,
               const PaletteChannels& colours, Notices& notices)
{
    const std::int64_t w = level.width;
    const std::int64_t h = level.height;
    if (w <= 0 || h <= 0)
        return;
    const std::size_t storedBytes = stored ? stored->size() : 0;
    // A row of index 0 is needed only when the data stops short of w * h bytes. Example: w = 4, h
    // = 2 and 6 stored bytes give row 0 four stored indices, and row 1 two stored ones and two
    // from this row.
    const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(w * h) > storedBytes ? static_cast<std::size_t>(w)
                                                                                        : 0);
    for (std::int64_t y = 0; y < h; ++y) {
        std::uint8_t* row = bitmap.Row(static_cast<std::int32_t>(level.top + y));
        const auto begin = static_cast<std::size_t>(y * w);
        // This row's bytes that the data holds: all w, a tail, or none once begin is past the
        // data.
        const std::size_t covered =
            begin >= storedBytes ? 0 : std::min<std::size_t>(storedBytes - begin, static_cast<std::size_t>(w));
        if (covered > 0)
            DrawRow(row, stored->data() + begin, static_cast<std::int64_t>(covered), colours, notices);
        // If index 0 itself has no colour, each filled pixel is white and beeps as well.
        if (static_cast<std::int64_t>(covered) < w)
            DrawRow(row + 3 * covered, zeros.data(), w - static_cast<std::int64_t>(covered), colours, notices);
        // Past the level's width the row is whitened, because the bitmap is as wide as the widest
        // level and is created unpainted.
        std::fill(row + 3 * w, row + bitmap.RowBytes(), 0xFF);
    }
}

// Fills from the first byte of row from up to the first byte of row to, so it treats the rows as
// one block; it does nothing when from is not below to.
void WhitenRows(Bitmap& bitmap, std::int64_t from, std::int64_t to)
{
    if (from < to)
        std::fill(bitmap.Row(static_cast<std::int32_t>(from)), bitmap.Row(static_cast<std::int32_t>(to)), 0xFF);
}

}  // namespace

namespace {

// Hands `take` the palette and image records of every numbered image, image
// 1 first: each image chunk after a palette chunk, with the last palette
// chunk before it. Stops when `take` returns false.
template <class Take> void WalkNumberedImages(const TTMFile& tm, Take take)
{
    // Image chunks before the first palette chunk are never numbered.
    std::int32_t lastPalette = -1;
    for (std::size_t i = 0; i < tm.Chunks.size(); ++i) {
        const std::int32_t type = tm.Chunks[i].ChunkType;
        if (type == kTmPaletteChunk)
            lastPalette = static_cast<std::int32_t>(i);
        else if (type == kTmImageChunk && lastPalette >= 0 &&
                 !take(TmChoice{lastPalette, static_cast<std::int32_t>(i)}))
            return;
    }
}

}  // namespace

TmChoice ChooseTmChunks(const TTMFile& tm, std::int32_t imageNumber)
{
    // The fallback records 0 and 1 are kept when no image has the number, and so for any number
    // below 1.
    TmChoice choice{0, 1};
    std::int32_t number = 0;
    WalkNumberedImages(tm, [&](const TmChoice& image) {
        if (++number != imageNumber)
            return true;
        choice = image;
        return false;
    });
    return choice;
}

std::vector<TmChoice> TmNumberedImages(const TTMFile& tm)
{
    std::vector<TmChoice> images;
    WalkNumberedImages(tm, [&](const TmChoice& image) {
        images.push_back(image);
        return true;
    });
    return images;
}

std::unique_ptr<Bitmap> TMToBitmap(const TTMFile& tm, std::int32_t imageNumber, bool withMipmaps, TmChoice& choice,
                                   Notices& notices)
{
    // Reset to -1 records, so that with fewer than two records the caller sees no choice.
    choice = TmChoice{};
    if (tm.Chunks.size() < 2)
        return nullptr;
    choice = ChooseTmChunks(tm, imageNumber);
    return TMToBitmap(tm, choice, withMipmaps, notices);
}

namespace {

// The palette and image records the choice names, when they are a palette
// and an image.
struct ChosenRecords {
    const TTMChunks* palette = nullptr;
    const TTMChunks* image = nullptr;
};

ChosenRecords RecordsOf(const TTMFile& tm, const TmChoice& choice)
{
    // An index out of range or a record of the wrong type gives empty records, which each drawer
    // takes as no picture.
    const auto records = static_cast<std::int64_t>(tm.Chunks.size());
    if (choice.PaletteIndex < 0 || choice.PaletteIndex >= records || choice.ImageIndex < 0 ||
        choice.ImageIndex >= records)
        return {};
    const TTMChunks& palette = tm.Chunks[static_cast<std::size_t>(choice.PaletteIndex)];
    const TTMChunks& image = tm.Chunks[static_cast<std::size_t>(choice.ImageIndex)];
    if (palette.ChunkType != kTmPaletteChunk || image.ChunkType != kTmImageChunk)
        return {};
    return {&palette, &image};
}

// The level `index` of the image, when it is one with pixels.
std::optional<MipLevel> LevelOf(const TTMChunkSecond& body, std::int32_t index)
{
    // The walk stops once it reaches the wanted index; a level that is there but has no pixels
    // leaves found empty.
    std::optional<MipLevel> found;
    WalkMipLevels(body.Width, body.Height, std::min<std::int64_t>(body.MipCount, kMipLevelsWithPixels),
                  [&](const MipLevel& level) {
                      if (level.index == index && level.width > 0 && level.height > 0)
                          found = level;
                      return level.index < index;
                  });
    return found;
}

}  // namespace

std::unique_ptr<Bitmap> TMLevelToBitmap(const TTMFile& tm, TmChoice& choice, std::int32_t level, Notices& notices)
{
    // The size is reset first, so a refused level leaves 0 x 0.
    choice.Width = choice.Height = 0;
    const ChosenRecords records = RecordsOf(tm, choice);
    if (!records.image)
        return nullptr;
    const TTMChunkSecond& body = records.image->Body;
    std::optional<MipLevel> drawn = LevelOf(body, level);
    if (!drawn)
        return nullptr;
    // The size is set before the bitmap is created, so the caller learns it even when creation
    // fails.
    choice.Width = drawn->width;
    choice.Height = drawn->height;
    std::unique_ptr<Bitmap> bitmap = Bitmap::CreateUnpainted(drawn->width, drawn->height);
    if (!bitmap)
        return nullptr;
    const auto k = static_cast<std::size_t>(level);
    // Top 0 draws the level at the bitmap's first row instead of at its place in the stack.
    drawn->top = 0;
    DrawLevel(*bitmap, k < body.Mips.size() ? &body.Mips[k] : nullptr, *drawn,
              PaletteChannels(records.palette->Body.Palette), notices);
    return bitmap;
}

// Levels shrink as they go, so the walk keeps the last one still large enough and stops at the
// first that is smaller or empty. Example: 256 x 128 with side 64 keeps levels 0 (256), 1 (128)
// and 2 (64), stops at level 3 (32), and gives 2.
std::int32_t SmallestLevelAtLeast(const TTMFile& tm, const TmChoice& choice, std::int64_t side)
{
    const ChosenRecords records = RecordsOf(tm, choice);
    std::int32_t chosen = 0;
    if (!records.image)
        return chosen;
    const TTMChunkSecond& body = records.image->Body;
    WalkMipLevels(body.Width, body.Height, std::min<std::int64_t>(body.MipCount, kMipLevelsWithPixels),
                  [&](const MipLevel& level) {
                      if (std::max(level.width, level.height) < side || level.width <= 0 || level.height <= 0)
                          return false;
                      chosen = level.index;
                      return true;
                  });
    return chosen;
}

std::unique_ptr<Bitmap> TMToBitmap(const TTMFile& tm, TmChoice& choice, bool withMipmaps, Notices& notices)
{
    choice.Width = choice.Height = 0;
    const ChosenRecords records = RecordsOf(tm, choice);
    if (!records.image)
        return nullptr;
    const TTMChunks& palette = *records.palette;
    const TTMChunkSecond& body = records.image->Body;
    // Without mipmaps the count is cut to 1, or kept when it is lower.
    const std::int64_t levels = withMipmaps ? body.MipCount : std::min(body.MipCount, 1);
    const Layout layout = MeasureLevels(body.Width, body.Height, levels);
    choice.Width = layout.width;
    choice.Height = layout.height;
    // Every byte is written once: the levels, white beside and between them.
    std::unique_ptr<Bitmap> bitmap = Bitmap::CreateUnpainted(layout.width, layout.height);
    if (!bitmap)
        return nullptr;
    const PaletteChannels colours(palette.Body.Palette);
    // paintedRows is the first row below the last drawn level. Each level first whitens the gap
    // above it, and a level without pixels is skipped, so its gap is whitened together with the
    // next one.
    std::int64_t paintedRows = 0;
    WalkMipLevels(body.Width, body.Height, std::min<std::int64_t>(levels, kMipLevelsWithPixels),
                  [&](const MipLevel& level) {
                      if (level.width <= 0 || level.height <= 0)
                          return true;
                      WhitenRows(*bitmap, paintedRows, level.top);
                      const auto k = static_cast<std::size_t>(level.index);
                      DrawLevel(*bitmap, k < body.Mips.size() ? &body.Mips[k] : nullptr, level, colours, notices);
                      paintedRows = level.top + level.height;
                      return true;
                  });
    // Whitens what is left below the last drawn level, including the gaps of levels past those
    // with pixels.
    WhitenRows(*bitmap, paintedRows, bitmap->Height());
    return bitmap;
}

std::string TMHeaderText(const TTMFile& tm)
{
    std::string types;
    std::string names;
    for (const TTMChunks& chunk : tm.Chunks) {
        // One letter per chunk: p for a palette, i for an image, _ for any other type.
        types += chunk.ChunkType == kTmPaletteChunk ? 'p' : chunk.ChunkType == kTmImageChunk ? 'i' : '_';
        if (chunk.ChunkType == kTmImageChunk)
            names += "  " + chunk.Body.Name + "\r\n";
    }
    // All four identifier characters go in, zeros too: a shown text ends at
    // its first zero.
    const std::string identifier(tm.Identifier.data(), tm.Identifier.size());
    return "Identifer: " + identifier + "\r\nVersion  " + std::to_string(tm.Version) + "\r\nUnknonw1 " +
           HexText(static_cast<std::uint32_t>(tm.Unknown1)) + "\r\nUnknonw2 " +
           HexText(static_cast<std::uint32_t>(tm.Unknown2)) + "\r\nChunks   " + std::to_string(tm.ChunkCount) + "  " +
           types + "\r\nNames : \r\n" + names;
}

// Lists every chunk, palettes included, with its index from 0 and the name and size its body
// holds.
std::string TMInfoText(const TTMFile& tm)
{
    std::string text;
    for (std::size_t i = 0; i < tm.Chunks.size(); ++i) {
        const TTMChunkSecond& body = tm.Chunks[i].Body;
        text += std::to_string(i) + ") " + body.Name + " W:" + std::to_string(body.Width) +
                " H:" + std::to_string(body.Height) + "\r\n";
    }
    return text;
}

}  // namespace morvek
