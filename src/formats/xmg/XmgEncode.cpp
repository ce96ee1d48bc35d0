#include "XmgEncode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>

#include <sys/mman.h>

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

// The chroma pair whose offsets give each pair of channel differences
// (red minus green, blue minus green), found through the reader's own
// conversion so that the two cannot disagree. Over all 65,536 pairs no two
// give the same differences, so a tile whose pixels share their channel
// differences has at most one candidate pair.
class ChromaByDifferences {
public:
    struct Choice {
        std::uint8_t cr = 0;
        std::uint8_t cb = 0;
        std::int16_t red = kNone;  // the red offset; kNone when no pair gives the differences
    };
    static constexpr std::int16_t kNone = INT16_MIN;

    ChromaByDifferences() : choices_(std::make_unique<Choice[]>(kSide * kSide))
    {
        for (int cr = 0; cr < 256; ++cr)
            for (int cb = 0; cb < 256; ++cb) {
                // Luma 0 shows an offset when it is positive, luma 255 when it is not.
                const std::uint8_t group[6] = {0, 255, 0, 0, static_cast<std::uint8_t>(cr),
                                               static_cast<std::uint8_t>(cb)};
                const XmgTile tile = ConvertYCbCrTile(group);
                std::array<int, 3> offset;
                for (std::size_t c = 0; c < 3; ++c)
                    offset[c] = tile[c] > 0 ? tile[c] : tile[3 + c] - 255;
                const int redMinusGreen = offset[0] - offset[1];
                const int blueMinusGreen = offset[2] - offset[1];
                if (std::abs(redMinusGreen) > 255 || std::abs(blueMinusGreen) > 255)
                    continue;  // no pixel has such differences
                choices_[Index(redMinusGreen, blueMinusGreen)] = {static_cast<std::uint8_t>(cr),
                                                                  static_cast<std::uint8_t>(cb),
                                                                  static_cast<std::int16_t>(offset[0])};
            }
    }

    const Choice& For(int redMinusGreen, int blueMinusGreen) const
    {
        return choices_[Index(redMinusGreen, blueMinusGreen)];
    }

private:
    static constexpr int kSide = 511;  // differences from -255 to 255
    static std::size_t Index(int redMinusGreen, int blueMinusGreen)
    {
        return static_cast<std::size_t>((redMinusGreen + 255) * kSide + blueMinusGreen + 255);
    }

    std::unique_ptr<Choice[]> choices_;
};

const ChromaByDifferences& Chroma()
{
    static const ChromaByDifferences chroma;
    return chroma;
}

// A tile as its upper and lower pixel pairs, six bytes each, left pixel first.
struct TileRows {
    const std::uint8_t* upper;
    const std::uint8_t* lower;

    const std::uint8_t* Pixel(int k) const { return (k < 2 ? upper : lower) + 3 * (k & 1); }
};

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

// A group that the reader turns back into exactly the tile's pixels, if
// there is one: all four pixels then differ from a common grey by the same
// chroma offsets, so they share their channel differences, which name the
// only chroma pair that can do; its red offset must leave every luma
// within 0..255.
bool ExactGroup(const TileRows& tile, std::uint8_t* group)
{
    const std::uint8_t* first = tile.upper;
    const int redMinusGreen = first[0] - first[1];
    const int blueMinusGreen = first[2] - first[1];
    int mismatch = 0;
    int minRed = first[0];
    int maxRed = first[0];
    for (int k = 1; k < 4; ++k) {
        const std::uint8_t* p = tile.Pixel(k);
        mismatch |= (p[0] - p[1] - redMinusGreen) | (p[2] - p[1] - blueMinusGreen);
        minRed = std::min<int>(minRed, p[0]);
        maxRed = std::max<int>(maxRed, p[0]);
    }
    if (mismatch != 0)
        return false;
    const ChromaByDifferences::Choice& choice = Chroma().For(redMinusGreen, blueMinusGreen);
    if (choice.red == ChromaByDifferences::kNone || choice.red > minRed || choice.red < maxRed - 255)
        return false;
    for (int k = 0; k < 4; ++k)
        group[k] = static_cast<std::uint8_t>(tile.Pixel(k)[0] - choice.red);
    group[4] = choice.cr;
    group[5] = choice.cb;
    return true;
}

// Writes runs of at most 4095 tiles: a run's header takes two bytes until
// the run ends, and one byte when it then counts fewer than 64 tiles, its
// payload moving back one byte. The runs are collected in a buffer small
// enough to stay in the cache and go to the output a few at a time, so the
// output grows by plain copies and is never filled first.
class RunWriter {
public:
    explicit RunWriter(std::string& out) : out_(out), pending_(std::make_unique_for_overwrite<std::uint8_t[]>(kPendingBytes)) {}

    // Where the payload of the next tile, one of `kind`, goes.
    std::uint8_t* Next(int kind, std::size_t payloadBytes)
    {
        if (kind != kind_ || count_ == kMaxRunTiles) {
            Close();
            Open(kind);
        }
        ++count_;
        std::uint8_t* at = pending_.get() + used_;
        used_ += payloadBytes;
        return at;
    }

    void Finish()
    {
        Close();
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

    void Close()
    {
        if (count_ == 0)
            return;
        std::uint8_t* header = pending_.get() + headerAt_;
        if (count_ < 64) {
            header[0] = static_cast<std::uint8_t>(kind_ << 6 | count_);
            std::memmove(header + 1, header + 2, used_ - headerAt_ - 2);
            --used_;
        } else {
            header[0] = static_cast<std::uint8_t>(0xC0 | kind_ << 4 | count_ >> 8);
            header[1] = static_cast<std::uint8_t>(count_ & 0xFF);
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

// A tile's twelve bytes as two words: the upper and the lower pixel pair,
// six bytes each, in the low bytes.
struct TileWords {
    std::uint64_t upper = 0;
    std::uint64_t lower = 0;
    bool operator==(const TileWords&) const = default;
};

// Built in registers: six bytes copied into a word in memory and read back
// whole would wait for the two stores to reach it.
std::uint64_t LoadPixelPair(const std::uint8_t* pair)
{
    std::uint32_t low;
    std::uint16_t high;
    std::memcpy(&low, pair, 4);
    std::memcpy(&high, pair + 4, 2);
    return low | std::uint64_t{high} << 32;
}

TileWords LoadTile(const TileRows& tile)
{
    return {LoadPixelPair(tile.upper), LoadPixelPair(tile.lower)};
}

// Chooses each tile's kind and payload and hands it to the runs. Smooth
// pictures repeat a tile many times over, so the last choice is kept for a
// tile with the same bytes.
class TileEncoder {
public:
    TileEncoder(RunWriter& runs, const std::uint8_t fill[3], XmgEncoding encoding) : runs_(runs), encoding_(encoding)
    {
        const std::uint8_t pair[6] = {fill[0], fill[1], fill[2], fill[0], fill[1], fill[2]};
        fill_ = LoadPixelPair(pair);
    }

    void Write(const TileRows& tile)
    {
        const TileWords words = LoadTile(tile);
        if (!(words == last_)) {
            last_ = words;
            Choose(tile, words);
        }
        if (kind_ == kKindFill) {
            runs_.Next(kKindFill, 0);
        } else if (kind_ == kKindLumaChroma) {
            std::memcpy(runs_.Next(kKindLumaChroma, kGroupBytes), group_, kGroupBytes);
        } else {
            std::uint8_t* rgb = runs_.Next(kKindRgb, kRgbTileBytes);
            std::memcpy(rgb, tile.upper, 6);
            std::memcpy(rgb + 6, tile.lower, 6);
        }
    }

private:
    void Choose(const TileRows& tile, const TileWords& words)
    {
        if (words.upper == fill_ && words.lower == fill_) {
            kind_ = kKindFill;
        } else if (ExactGroup(tile, group_)) {
            kind_ = kKindLumaChroma;
        } else if (encoding_ == XmgEncoding::Lossy) {
            kind_ = kKindLumaChroma;
            std::memcpy(group_, NearestGroup(tile).data(), kGroupBytes);
        } else {
            kind_ = kKindRgb;
        }
    }

    RunWriter& runs_;
    const XmgEncoding encoding_;
    std::uint64_t fill_ = 0;
    // No loaded tile has bytes in the two high bytes of its words.
    TileWords last_{~std::uint64_t{0}, 0};
    int kind_ = kKindRgb;
    std::uint8_t group_[kGroupBytes] = {};
};

// One band of two rows; a lower row past the picture repeats the upper
// one, and a right column past it (odd widths) the pixel to its left, so
// that the hidden pixels never spoil a tile's colours.
void WriteBand(TileEncoder& tiles, const Bitmap& picture, std::int32_t y)
{
    const std::uint8_t* upper = picture.Row(y);
    const std::uint8_t* lower = y + 1 < picture.Height() ? picture.Row(y + 1) : upper;
    const std::int32_t whole = picture.Width() / 2;
    for (std::int32_t i = 0; i < whole; ++i)
        tiles.Write({upper + 6 * i, lower + 6 * i});
    if (picture.Width() % 2 == 1) {
        std::uint8_t edge[12];
        std::memcpy(edge, upper + 6 * whole, 3);
        std::memcpy(edge + 3, upper + 6 * whole, 3);
        std::memcpy(edge + 6, lower + 6 * whole, 3);
        std::memcpy(edge + 9, lower + 6 * whole, 3);
        tiles.Write({edge, edge + 6});
    }
}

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

namespace {

// Room for `bytes` more, taken as huge pages where the system has them: the
// output is written once from start to end, and faulting it in 4 KiB at a
// time would cost more than the encoding.
void ReserveForWriting(std::string& out, std::size_t bytes)
{
    out.reserve(out.size() + bytes);
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(out.data());
    const std::uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t to = (start + out.capacity()) & ~(kHugePage - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);  // only advice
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
    TileEncoder encoder(runs, fill, encoding);
    for (std::int32_t y = fromRow; y < toRow; y += 2)
        WriteBand(encoder, picture, y);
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
        fields.ScanLineLength = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{picture.Width()} * 3, INT32_MAX));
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
    if (std::thread::hardware_concurrency() < 2) {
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
