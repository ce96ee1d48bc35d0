#include "XmgBitmap.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "_MyFunc/MyF.h"
#include "_MyFunc/Notices.h"

namespace morvek {

namespace {

// Where the next tile goes; x and y are always even.
class TileCursor {
public:
    explicit TileCursor(Bitmap& bitmap) : bitmap_(bitmap) {}

    // No tile can land in the picture any more.
    bool PastTheEnd() const { return y_ >= bitmap_.Height(); }

    void Paint(const XmgTile& tile)
    {
        if (x_ + 1 < bitmap_.Width() && y_ + 1 < bitmap_.Height()) {
            std::memcpy(bitmap_.Row(y_) + 3 * x_, tile.data(), 6);
            std::memcpy(bitmap_.Row(y_ + 1) + 3 * x_, tile.data() + 6, 6);
        } else {
            for (int k = 0; k < 4; ++k)
                bitmap_.SetPixel(x_ + (k & 1), y_ + (k >> 1), ColorRGB(tile[3 * k], tile[3 * k + 1], tile[3 * k + 2]));
        }
        Advance(1);
    }

    // Paints stored tiles in order; those past the picture are dropped.
    void PaintAll(const XmgTile* tiles, std::int32_t count)
    {
        while (count > 0 && !PastTheEnd()) {
            const std::int32_t whole = std::min(count, WholeTilesLeftInBand());
            if (whole == 0) {
                Paint(*tiles++);
                --count;
                continue;
            }
            CopyTilesToRowPair(tiles, static_cast<std::size_t>(whole), bitmap_.Row(y_) + 3 * x_,
                               bitmap_.Row(y_ + 1) + 3 * x_);
            tiles += whole;
            count -= whole;
            Advance(whole);
        }
    }

    // White from the next tile's place on: all the tiles painted so far
    // cover the picture up to it.
    void WhitenTheRest()
    {
        if (PastTheEnd())
            return;
        const std::size_t rowBytes = bitmap_.RowBytes();
        const std::size_t from = 3 * static_cast<std::size_t>(x_);
        std::fill(bitmap_.Row(y_) + from, bitmap_.Row(y_) + rowBytes, 0xFF);
        if (y_ + 1 < bitmap_.Height())
            std::fill(bitmap_.Row(y_ + 1) + from, bitmap_.Bytes() + bitmap_.ByteCount(), 0xFF);
    }

private:
    // Tiles from here on that lie inside the picture with all four pixels.
    std::int32_t WholeTilesLeftInBand() const { return y_ + 1 < bitmap_.Height() ? (bitmap_.Width() - x_) / 2 : 0; }

    // Never past the end of the band.
    void Advance(std::int32_t tiles)
    {
        x_ += 2 * tiles;
        if (x_ >= bitmap_.Width()) {
            x_ = 0;
            y_ += 2;
        }
    }

    Bitmap& bitmap_;
    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
};

constexpr std::int32_t kFillStretch = 256;

XmgTile FillTile(const TXMGFile& xmg)
{
    XmgTile tile;
    for (std::size_t k = 0; k < 4; ++k) {
        tile[3 * k] = xmg.Red;
        tile[3 * k + 1] = xmg.Green;
        tile[3 * k + 2] = xmg.Blue;
    }
    return tile;
}

}  // namespace

std::unique_ptr<Bitmap> XMGToBitmap(const TXMGFile& xmg, Notices& notices)
{
    std::unique_ptr<Bitmap> bitmap = Bitmap::CreateUnpainted(xmg.Width, xmg.Height);
    if (!bitmap)
        return nullptr;
    TileCursor cursor(*bitmap);
    std::array<XmgTile, kFillStretch> fills;
    fills.fill(FillTile(xmg));
    const XmgTile* nextTile = xmg.Pixels.data();
    for (const TXMGTiles& run : xmg.Tiles) {
        // Tiles past the picture are dropped, but the walk goes on so that
        // every invalid run is still reported.
        if (HasStoredTiles(run)) {
            cursor.PaintAll(nextTile, run.Count);
            nextTile += run.Count;
        } else if (run.OptCode == 1) {
            // Painted like stored tiles, a stretch of fill tiles at a time.
            for (std::int32_t left = run.Count; left > 0 && !cursor.PastTheEnd();) {
                const std::int32_t stretch = std::min<std::int32_t>(left, kFillStretch);
                cursor.PaintAll(fills.data(), stretch);
                left -= stretch;
            }
        } else {
            notices.Message("Error. Unknown OptCode (3) !");
        }
    }
    cursor.WhitenTheRest();
    return bitmap;
}

}  // namespace morvek
