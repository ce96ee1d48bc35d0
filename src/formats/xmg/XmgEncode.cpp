#include "XmgEncode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace morvek {

namespace {

constexpr int kMaxRunTiles = 4095;
constexpr int kKindLumaChroma = 0;
constexpr int kKindFill = 1;
constexpr int kKindRgb = 2;

std::uint8_t ToByte(double v)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// The floor of each channel's chroma offset for every chroma pair, found
// through the reader's own conversion so that the two cannot disagree: a
// group of luma 0 shows the offset when it is positive, one of luma 255
// when it is not.
struct ChromaOffsets {
    std::array<std::array<std::int16_t, 3>, 65536> offset{};  // by Cr * 256 + Cb

    ChromaOffsets()
    {
        for (int cr = 0; cr < 256; ++cr)
            for (int cb = 0; cb < 256; ++cb) {
                const std::uint8_t group[6] = {0, 255, 0, 0, static_cast<std::uint8_t>(cr),
                                               static_cast<std::uint8_t>(cb)};
                const XmgTile tile = ConvertYCbCrTile(group);
                for (int c = 0; c < 3; ++c)
                    offset[static_cast<std::size_t>(cr * 256 + cb)][static_cast<std::size_t>(c)] =
                        static_cast<std::int16_t>(tile[c] > 0 ? tile[c] : tile[3 + c] - 255);
            }
    }
};

const ChromaOffsets& Offsets()
{
    static const ChromaOffsets offsets;
    return offsets;
}

struct TilePixels {
    std::array<const std::uint8_t*, 4> pixel;  // top-left, top-right, bottom-left, bottom-right
    std::array<bool, 4> shown;                 // false for pixels past the picture's edge
};

// A tile whose right column or lower row lies past the edge repeats the
// pixels next to it there, so its colours stay even.
TilePixels TileAt(const Bitmap& picture, std::int32_t x, std::int32_t y)
{
    const bool right = x + 1 < picture.Width();
    const bool lower = y + 1 < picture.Height();
    const std::uint8_t* top = picture.Row(y) + static_cast<std::size_t>(x) * 3;
    const std::uint8_t* bottom = lower ? top + picture.RowBytes() : top;
    const std::size_t step = right ? 3 : 0;
    return {{top, top + step, bottom, bottom + step}, {true, right, lower, right && lower}};
}

bool IsFill(const TilePixels& tile, const std::uint8_t fill[3])
{
    for (int k = 0; k < 4; ++k)
        if (tile.shown[k] && std::memcmp(tile.pixel[k], fill, 3) != 0)
            return false;
    return true;
}

void AppendRgb(std::string& payload, const TilePixels& tile)
{
    for (const std::uint8_t* p : tile.pixel)
        payload.append(reinterpret_cast<const char*>(p), 3);
}

std::array<std::uint8_t, 6> NearestGroup(const TilePixels& tile)
{
    std::array<std::uint8_t, 6> group{};
    double cb = 0, cr = 0;
    for (int k = 0; k < 4; ++k) {
        const std::uint8_t* p = tile.pixel[k];
        group[k] = ToByte(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
        cb += 128 - 0.168736 * p[0] - 0.331264 * p[1] + 0.5 * p[2];
        cr += 128 + 0.5 * p[0] - 0.418688 * p[1] - 0.081312 * p[2];
    }
    group[4] = ToByte(cr / 4);
    group[5] = ToByte(cb / 4);
    return group;
}

// A group that the reader turns back into exactly the tile's shown pixels,
// if there is one. All four pixels then differ from a common grey by the
// same chroma offsets, so the search looks near the nominal chroma pair for
// offsets matching the first pixel's channel differences.
bool ExactGroup(const TilePixels& tile, std::array<std::uint8_t, 6>& group)
{
    const std::uint8_t* first = tile.pixel[0];
    const int redMinusGreen = first[0] - first[1];
    const int blueMinusGreen = first[2] - first[1];
    for (int k = 1; k < 4; ++k) {
        const std::uint8_t* p = tile.pixel[k];
        if (tile.shown[k] && (p[0] - p[1] != redMinusGreen || p[2] - p[1] != blueMinusGreen))
            return false;
    }
    const std::array<std::uint8_t, 6> nominal = NearestGroup(tile);
    const ChromaOffsets& offsets = Offsets();
    for (int dcr : {0, -1, 1, -2, 2})
        for (int dcb : {0, -1, 1, -2, 2}) {
            const int cr = nominal[4] + dcr;
            const int cb = nominal[5] + dcb;
            if (cr < 0 || cr > 255 || cb < 0 || cb > 255)
                continue;
            const auto& d = offsets.offset[static_cast<std::size_t>(cr * 256 + cb)];
            if (d[0] - d[1] != redMinusGreen || d[2] - d[1] != blueMinusGreen)
                continue;
            bool fits = true;
            for (int k = 0; k < 4 && fits; ++k) {
                const int y = tile.pixel[k][0] - d[0];
                fits = y >= 0 && y <= 255;
                group[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(y);
            }
            if (!fits)
                continue;
            group[4] = static_cast<std::uint8_t>(cr);
            group[5] = static_cast<std::uint8_t>(cb);
            return true;
        }
    return false;
}

// Collects tiles of one kind and writes them as runs of at most 4095.
class RunWriter {
public:
    explicit RunWriter(ByteWriter& out) : out_(out) {}
    void Add(int kind, const void* payload, std::size_t size)
    {
        if (kind != kind_ || count_ == kMaxRunTiles)
            Flush();
        kind_ = kind;
        ++count_;
        payload_.append(static_cast<const char*>(payload), size);
    }
    void Flush()
    {
        if (count_ == 0)
            return;
        AppendXmgRunHeader(out_, kind_, count_, count_ >= 64);
        out_.Raw(payload_);
        payload_.clear();
        count_ = 0;
    }

private:
    ByteWriter& out_;
    int kind_ = -1;
    int count_ = 0;
    std::string payload_;
};

}  // namespace

XmgFileHeader HeaderOf(const TXMGFile& xmg)
{
    return {xmg.Unknown1, xmg.Red,    xmg.Green,          xmg.Blue,     xmg.Unknown2,
            xmg.Width,    xmg.Height, xmg.ScanLineLength, xmg.Unknown3, xmg.Unknown4};
}

void AppendXmgHeader(ByteWriter& out, const XmgFileHeader& header)
{
    out.I32(header.Unknown1).U8(header.Red).U8(header.Green).U8(header.Blue).U8(header.Unknown2);
    for (std::int32_t value : {header.Width, header.Height, header.ScanLineLength, header.Unknown3, header.Unknown4})
        out.I32(value);
}

void AppendXmgRunHeader(ByteWriter& out, int kind, int count, bool twoBytes)
{
    if (!twoBytes)
        out.U8(static_cast<std::uint8_t>(kind << 6 | count));
    else
        out.U8(static_cast<std::uint8_t>(0xC0 | kind << 4 | count >> 8)).U8(static_cast<std::uint8_t>(count & 0xFF));
}

std::string EncodeXmg(const Bitmap& picture, const XmgFileHeader& header, XmgEncoding encoding)
{
    XmgFileHeader fields = header;
    if (std::int64_t{header.ScanLineLength} == std::int64_t{header.Width} * 3)
        fields.ScanLineLength = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{picture.Width()} * 3, INT32_MAX));
    fields.Width = picture.Width();
    fields.Height = picture.Height();
    ByteWriter out;
    // Most pictures end up mostly as RGB tiles.
    out.Reserve(28 + static_cast<std::size_t>((picture.Width() + 1) / 2) * ((picture.Height() + 1) / 2) * 13);
    AppendXmgHeader(out, fields);

    const std::uint8_t fill[3] = {header.Red, header.Green, header.Blue};
    RunWriter runs(out);
    std::string rgb;
    for (std::int32_t y = 0; y < picture.Height(); y += 2)
        for (std::int32_t x = 0; x < picture.Width(); x += 2) {
            const TilePixels tile = TileAt(picture, x, y);
            if (IsFill(tile, fill)) {
                runs.Add(kKindFill, nullptr, 0);
                continue;
            }
            std::array<std::uint8_t, 6> group{};
            if (encoding == XmgEncoding::Lossy) {
                group = NearestGroup(tile);
                runs.Add(kKindLumaChroma, group.data(), group.size());
            } else if (ExactGroup(tile, group)) {
                runs.Add(kKindLumaChroma, group.data(), group.size());
            } else {
                rgb.clear();
                AppendRgb(rgb, tile);
                runs.Add(kKindRgb, rgb.data(), rgb.size());
            }
        }
    runs.Flush();
    return out.Bytes();
}

}  // namespace morvek
