#include "XmgEncode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "TileKinds.h"
#include "_MyFunc/LargeBlocks.h"
#include "_MyFunc/UsableCores.h"

namespace morvek {

namespace {

constexpr int kMaxRunTiles = 4095;
constexpr int kKindLumaChroma = 0;
constexpr int kKindFill = 1;
constexpr int kKindRgb = 2;
constexpr std::size_t kGroupBytes = 6;
constexpr std::size_t kRgbTileBytes = 12;

std::uint8_t ToByte(double v)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Tiles side by side as their upper and lower rows, six bytes of each row a
// tile (two pixels, the left one first).
struct TileRows {
    const std::uint8_t* upper;
    const std::uint8_t* lower;

    const std::uint8_t* Pixel(int k) const { return (k < 2 ? upper : lower) + 3 * (k & 1); }
};

// The one-byte form when `twoBytes` is false (count < 64, kind < 3), else
// the two-byte form; the bytes put.
std::size_t PutRunHeader(std::uint8_t* at, int kind, int count, bool twoBytes)
{
    if (!twoBytes) {
        at[0] = static_cast<std::uint8_t>(kind << 6 | count);
        return 1;
    }
    at[0] = static_cast<std::uint8_t>(0xC0 | kind << 4 | count >> 8);
    at[1] = static_cast<std::uint8_t>(count & 0xFF);
    return 2;
}

std::array<std::uint8_t, 6> NearestGroup(const TileRows& tile)
{
    std::array<std::uint8_t, 6> group{};
    double cb = 0, cr = 0;
    for (int k = 0; k < 4; ++k) {
        const std::uint8_t* p = tile.Pixel(k);
        group[static_cast<std::size_t>(k)] = ToByte(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
        cb += 128 - 0.168736 * p[0] - 0.331264 * p[1] + 0.5 * p[2];
        cr += 128 + 0.5 * p[0] - 0.418688 * p[1] - 0.081312 * p[2];
    }
    group[4] = ToByte(cr / 4);
    group[5] = ToByte(cb / 4);
    return group;
}

// Writes runs of at most 4095 tiles: a run's header takes two bytes until
// the run ends, and one byte when it then counts fewer than 64 tiles, its
// payload moving back one byte. The runs are collected in a buffer small
// enough to stay in the cache and go to the output a few at a time, so the
// output grows by plain copies and is never filled first.
class RunWriter {
public:
    explicit RunWriter(std::string& out)
        : out_(out),
          pending_(std::make_unique_for_overwrite<std::uint8_t[]>(kPendingBytes))
    {}

    struct Stretch {
        std::uint8_t* payload;
        std::size_t tiles;
    };

    // Room in the current run, or a new one, for as many as it takes of
    // `tiles` more tiles of `kind` with `tileBytes` of payload each.
    Stretch Extend(int kind, std::size_t tiles, std::size_t tileBytes)
    {
        if (kind != kind_ || count_ == kMaxRunTiles) {
            Close();
            Open(kind);
        }
        const std::size_t taken = std::min<std::size_t>(tiles, kMaxRunTiles - count_);
        count_ += static_cast<int>(taken);
        std::uint8_t* at = pending_.get() + used_;
        used_ += taken * tileBytes;
        return {at, taken};
    }

    // The reader takes a run header only where two bytes are left, so a
    // last run without payload keeps the two-byte form.
    void Finish()
    {
        Close(kind_ == kKindFill);
        Flush();
    }

private:
    static constexpr std::size_t kFlushBytes = std::size_t{64} << 10;
    // A run opens only below kFlushBytes, and a whole run fits after that.
    static constexpr std::size_t kPendingBytes = kFlushBytes + 2 + kMaxRunTiles * kRgbTileBytes;

    void Open(int kind)
    {
        if (used_ >= kFlushBytes)
            Flush();
        headerAt_ = used_;
        used_ += 2;
        kind_ = kind;
    }

    void Close(bool keepTwoBytes = false)
    {
        if (count_ == 0)
            return;
        std::uint8_t* header = pending_.get() + headerAt_;
        if (PutRunHeader(header, kind_, count_, keepTwoBytes || count_ >= 64) == 1) {
            std::memmove(header + 1, header + 2, used_ - headerAt_ - 2);
            --used_;
        }
        count_ = 0;
    }

    void Flush()
    {
        out_.append(reinterpret_cast<const char*>(pending_.get()), used_);
        used_ = 0;
    }

    std::string& out_;
    std::unique_ptr<std::uint8_t[]> pending_;
    std::size_t used_ = 0;
    std::size_t headerAt_ = 0;
    int kind_ = -1;
    int count_ = 0;
};

// Hands `count` tiles of `kind` to the runs, `fillPayload(at, first, n)`
// writing the payload of the n tiles from `first` on at `at`.
template <class PayloadWriter>
void WriteStretch(RunWriter& runs, int kind, std::size_t count, std::size_t tileBytes, PayloadWriter fillPayload)
{
    for (std::size_t done = 0; done < count;) {
        const RunWriter::Stretch stretch = runs.Extend(kind, count - done, tileBytes);
        fillPayload(stretch.payload, done, stretch.tiles);
        done += stretch.tiles;
    }
}

// Tiles side by side as their kinds and groups give them, stretch by stretch
// of one kind.
void WriteTiles(RunWriter& runs, const TileRows& rows, std::size_t count, const TileKind* kinds,
                const std::uint8_t* groups, XmgEncoding encoding)
{
    for (std::size_t from = 0; from < count;) {
        const TileKind kind = kinds[from];
        std::size_t to = from + 1;
        while (to < count && kinds[to] == kind)
            ++to;
        const std::size_t n = to - from;
        const std::uint8_t* const upper = rows.upper + 6 * from;
        const std::uint8_t* const lower = rows.lower + 6 * from;
        if (kind == TileKind::Fill) {
            WriteStretch(runs, kKindFill, n, 0, [](std::uint8_t*, std::size_t, std::size_t) {});
        } else if (kind == TileKind::ExactGroup) {
            WriteStretch(runs, kKindLumaChroma, n, kGroupBytes,
                         [&](std::uint8_t* at, std::size_t first, std::size_t tiles) {
                             std::memcpy(at, groups + kGroupBytes * (from + first), kGroupBytes * tiles);
                         });
        } else if (encoding == XmgEncoding::Lossy) {
            WriteStretch(runs, kKindLumaChroma, n, kGroupBytes,
                         [&](std::uint8_t* at, std::size_t first, std::size_t tiles) {
                             for (std::size_t t = first; t < first + tiles; ++t, at += kGroupBytes)
                                 std::memcpy(at, NearestGroup({upper + 6 * t, lower + 6 * t}).data(), kGroupBytes);
                         });
        } else {
            WriteStretch(runs, kKindRgb, n, kRgbTileBytes, [&](std::uint8_t* at, std::size_t first, std::size_t tiles) {
                for (std::size_t t = first; t < first + tiles; ++t, at += kRgbTileBytes) {
                    std::memcpy(at, upper + 6 * t, 6);
                    std::memcpy(at + 6, lower + 6 * t, 6);
                }
            });
        }
        from = to;
    }
}

// Encodes bands of two rows; a lower row past the picture repeats the upper
// one, and a right column past it (odd widths) the pixel to its left, so
// that the hidden pixels never spoil a tile's colours.
class BandEncoder {
public:
    BandEncoder(RunWriter& runs, const Bitmap& picture, const std::uint8_t fill[3], XmgEncoding encoding)
        : runs_(runs),
          picture_(picture),
          fill_{fill[0], fill[1], fill[2]},
          encoding_(encoding),
          kinds_(static_cast<std::size_t>(picture.Width() / 2) + 1),
          groups_(kinds_.size() * kGroupBytes)
    {}

    void Write(std::int32_t y)
    {
        const std::uint8_t* upper = picture_.Row(y);
        const std::uint8_t* lower = y + 1 < picture_.Height() ? picture_.Row(y + 1) : upper;
        const std::size_t whole = static_cast<std::size_t>(picture_.Width() / 2);
        ClassifyTiles(upper, lower, whole, fill_, kinds_.data(), groups_.data());
        WriteTiles(runs_, {upper, lower}, whole, kinds_.data(), groups_.data(), encoding_);
        if (picture_.Width() % 2 == 1) {
            std::uint8_t edge[12];
            std::memcpy(edge, upper + 6 * whole, 3);
            std::memcpy(edge + 3, upper + 6 * whole, 3);
            std::memcpy(edge + 6, lower + 6 * whole, 3);
            std::memcpy(edge + 9, lower + 6 * whole, 3);
            kinds_[0] = ClassifyTile(edge, edge + 6, fill_, groups_.data());
            WriteTiles(runs_, {edge, edge + 6}, 1, kinds_.data(), groups_.data(), encoding_);
        }
    }

private:
    RunWriter& runs_;
    const Bitmap& picture_;
    const std::uint8_t fill_[3];
    const XmgEncoding encoding_;
    std::vector<TileKind> kinds_;
    std::vector<std::uint8_t> groups_;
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
    std::uint8_t header[2];
    out.Raw(std::string_view(reinterpret_cast<const char*>(header), PutRunHeader(header, kind, count, twoBytes)));
}

namespace {

// Room for `bytes` more, taken as huge pages where the system has them: the
// output is written once from start to end, and faulting it in 4 KiB at a
// time would cost more than the encoding.
void ReserveForWriting(std::string& out, std::size_t bytes)
{
    out.reserve(out.size() + bytes);
    AdviseHugePages(out.data(), out.capacity());
}

// At most one two-byte run header and twelve bytes for each tile of the
// rows from `fromRow` to `toRow`.
std::size_t MostBytesOfBands(const Bitmap& picture, std::int32_t fromRow, std::int32_t toRow)
{
    const std::size_t tiles = static_cast<std::size_t>((picture.Width() + 1) / 2) * ((toRow - fromRow + 1) / 2);
    return tiles * (2 + kRgbTileBytes);
}

// The runs of the bands from row `fromRow` up to row `toRow`, appended to `out`.
void EncodeBands(const Bitmap& picture, std::int32_t fromRow, std::int32_t toRow, const std::uint8_t fill[3],
                 XmgEncoding encoding, std::string& out)
{
    RunWriter runs(out);
    BandEncoder bands(runs, picture, fill, encoding);
    for (std::int32_t y = fromRow; y < toRow; y += 2)
        bands.Write(y);
    runs.Finish();
}

// Pictures from this many bands on are encoded in two halves at once, the
// second half's runs starting afresh; smaller ones are over before a thread
// could start. Where the halves meet depends on the picture alone, so the
// bytes are the same however many processors there are.
constexpr std::int32_t kHalvedFromBands = 256;

}  // namespace

std::string EncodeXmg(const Bitmap& picture, const XmgFileHeader& header, XmgEncoding encoding)
{
    XmgFileHeader fields = header;
    if (std::int64_t{header.ScanLineLength} == std::int64_t{header.Width} * 3)
        fields.ScanLineLength =
            static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{picture.Width()} * 3, INT32_MAX));
    fields.Width = picture.Width();
    fields.Height = picture.Height();
    ByteWriter head;
    AppendXmgHeader(head, fields);
    std::string out = head.Bytes();
    ReserveForWriting(out, MostBytesOfBands(picture, 0, picture.Height()));
    const std::uint8_t fill[3] = {header.Red, header.Green, header.Blue};

    const std::int32_t bands = (picture.Height() + 1) / 2;
    if (bands < kHalvedFromBands) {
        EncodeBands(picture, 0, picture.Height(), fill, encoding, out);
        return out;
    }
    const std::int32_t seam = bands / 2 * 2;  // the first row of the second half
    std::string second;
    ReserveForWriting(second, MostBytesOfBands(picture, seam, picture.Height()));
    const auto encodeSecond = [&] { EncodeBands(picture, seam, picture.Height(), fill, encoding, second); };
    if (UsableCores() < 2) {
        encodeSecond();
        EncodeBands(picture, 0, seam, fill, encoding, out);
    } else {
        std::exception_ptr failure;
        std::jthread worker([&] {
            try {
                encodeSecond();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        EncodeBands(picture, 0, seam, fill, encoding, out);
        worker.join();
        if (failure)
            std::rethrow_exception(failure);
    }
    out.append(second);
    return out;
}

}  // namespace morvek
