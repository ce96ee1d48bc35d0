#include "TmEncode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include <libimagequant.h>

#include "TmPicture.h"
#include "_MyFunc/ByteWriter.h"
#include "_MyFunc/CheckedInt.h"

namespace morvek {

namespace {

constexpr std::size_t kMaxPaletteColours = 256;
// How much more a pixel of another image drawing with a shared palette
// weighs than one of the picture, when the palette is chosen again for
// them all. Their colours are already the palette's, so a colour moved
// away from them only loses; at this weight the other images of smooth
// test textures stay within 0.2 dB of what they were, while the picture
// loses 0.3 to 0.6 dB against weighing them alike (at which they lost up
// to 1.9 dB).
constexpr double kOtherImageWeight = 8.0;

using TmResult = Result<std::string>;

struct ByteSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

std::size_t BodyStart(const TTMFile& tm, const TTMChunks& chunk)
{
    return static_cast<std::size_t>(chunk.Body.DataOffset) + (tm.Version == 2 ? 4 : 0);
}

// The body ends where the back marker stands.
bool EndsAtBackMarker(ByteView bytes, std::size_t end)
{
    ByteCursor cursor(bytes);
    cursor.Skip(end);
    return cursor.Remaining() >= 4 && cursor.ReadLE<std::uint32_t>() == kTmBackMarker;
}

std::optional<ByteSpan> PaletteBody(ByteView bytes, const TTMFile& tm, const TTMChunks& chunk)
{
    ByteCursor cursor(bytes);
    const std::size_t begin = BodyStart(tm, chunk);
    cursor.Skip(begin);
    const std::int32_t count = cursor.ReadLE<std::int32_t>();
    if (!FitsInRemaining(count, 6, cursor.Remaining()) || static_cast<std::size_t>(count) != chunk.Body.Palette.size())
        return std::nullopt;
    const ByteSpan span{begin, cursor.Position() + static_cast<std::size_t>(count) * 6};
    return EndsAtBackMarker(bytes, span.end) ? std::optional(span) : std::nullopt;
}

// The image body up to its size (name length, name, Unknown6), its
// levels' bytes, and the whole body.
struct ImageBodySpans {
    ByteSpan nameAndUnknown;
    ByteSpan levels;
    ByteSpan body;
};

std::optional<ImageBodySpans> ImageBody(ByteView bytes, const TTMFile& tm, const TTMChunks& chunk)
{
    ByteCursor cursor(bytes);
    const std::size_t begin = BodyStart(tm, chunk);
    cursor.Skip(begin);
    cursor.Skip(cursor.ReadLE<std::uint16_t>());
    cursor.Skip(1);
    const std::size_t namePartEnd = cursor.Position();
    cursor.Skip(12);
    std::size_t levelBytes = 0;
    for (const std::vector<std::uint8_t>& level : chunk.Body.Mips)
        levelBytes += level.size();
    if (cursor.Remaining() < levelBytes)
        return std::nullopt;
    const std::size_t levelsBegin = cursor.Position();
    const ImageBodySpans spans{
        {begin, namePartEnd}, {levelsBegin, levelsBegin + levelBytes}, {begin, levelsBegin + levelBytes}};
    return EndsAtBackMarker(bytes, spans.body.end) ? std::optional(spans) : std::nullopt;
}

// Where the levels of each image chunk in `images` lie.
std::optional<std::vector<ByteSpan>> LevelSpans(ByteView bytes, const TTMFile& tm,
                                                const std::vector<std::size_t>& images)
{
    std::vector<ByteSpan> spans;
    for (const std::size_t image : images) {
        const auto body = ImageBody(bytes, tm, tm.Chunks[image]);
        if (!body)
            return std::nullopt;
        spans.push_back(body->levels);
    }
    return spans;
}

bool IsIntact(const TTMFile& tm)
{
    return !tm.Chunks.empty() && std::all_of(tm.Chunks.begin(), tm.Chunks.end(), [](const TTMChunks& chunk) {
        return chunk.BeginMarker == kTmBeginMarker && chunk.BackMarker == kTmBackMarker;
    });
}

// The image chunks, besides `chosen`, of the numbered images that draw with
// the palette chunk at `palette`.
std::vector<std::size_t> OtherImagesDrawingWith(const TTMFile& tm, std::int32_t palette, std::int32_t chosen)
{
    std::vector<std::size_t> others;
    for (const TmChoice& image : TmNumberedImages(tm))
        if (image.PaletteIndex == palette && image.ImageIndex != chosen)
            others.push_back(static_cast<std::size_t>(image.ImageIndex));
    return others;
}

std::vector<std::unique_ptr<Bitmap>> MipChain(const Bitmap& picture, std::int32_t oldMipCount)
{
    std::vector<std::unique_ptr<Bitmap>> levels;
    levels.push_back(Bitmap::Create(picture.Width(), picture.Height()));
    std::copy(picture.Bytes(), picture.Bytes() + picture.ByteCount(), levels.back()->Bytes());
    while (static_cast<std::int32_t>(levels.size()) < oldMipCount) {
        std::unique_ptr<Bitmap> half = HalveBox(*levels.back());
        if (!half)
            break;
        levels.push_back(std::move(half));
    }
    return levels;
}

std::vector<std::uint8_t> Rgba(const Bitmap& picture)
{
    std::vector<std::uint8_t> rgba(picture.ByteCount() / 3 * 4, 255);
    const std::uint8_t* rgb = picture.Bytes();
    for (std::size_t i = 0, j = 0; i < picture.ByteCount(); i += 3, j += 4) {
        rgba[j] = rgb[i];
        rgba[j + 1] = rgb[i + 1];
        rgba[j + 2] = rgb[i + 2];
    }
    return rgba;
}

struct Quantised {
    std::vector<TmColor> palette;
    std::vector<std::vector<std::uint8_t>> levels;
};

using Rgb = std::uint32_t;

Rgb ColourAt(const Bitmap& picture, std::size_t pixel)
{
    const std::uint8_t* p = picture.Bytes() + pixel * 3;
    return Rgb{p[0]} | Rgb{p[1]} << 8 | Rgb{p[2]} << 16;
}

std::size_t PixelCount(const Bitmap& picture)
{
    return picture.ByteCount() / 3;
}

// Spreads the colours of a picture, which often differ in one channel only.
std::size_t ColourHash(Rgb colour)
{
    return colour * 0x9E3779B1u >> 16;
}

// Colours and their palette indices, for at most 256 colours, in open
// addressing: a pixel costs a hash and a probe or two. Colours have 24
// bits, so an empty slot holds a key no colour has.
class ColourIndexTable {
public:
    ColourIndexTable() { keys_.fill(kEmpty); }

    // The index of `colour`, and whether it is new; a new colour is
    // given `next`.
    std::pair<std::uint8_t, bool> FindOrAdd(Rgb colour, std::uint8_t next)
    {
        std::size_t slot = SlotOf(colour);
        while (keys_[slot] != kEmpty && keys_[slot] != colour)
            slot = (slot + 1) % kSlots;
        if (keys_[slot] == colour)
            return {indices_[slot], false};
        keys_[slot] = colour;
        indices_[slot] = next;
        return {next, true};
    }

    std::optional<std::uint8_t> Find(Rgb colour) const
    {
        std::size_t slot = SlotOf(colour);
        while (keys_[slot] != kEmpty && keys_[slot] != colour)
            slot = (slot + 1) % kSlots;
        return keys_[slot] == colour ? std::optional(indices_[slot]) : std::nullopt;
    }

private:
    // Twice the most colours a palette holds, so that probes stay short.
    static constexpr std::size_t kSlots = 2 * kMaxPaletteColours;
    static constexpr Rgb kEmpty = 0xFFFFFFFF;

    static std::size_t SlotOf(Rgb colour) { return ColourHash(colour) % kSlots; }

    std::array<Rgb, kSlots> keys_;
    std::array<std::uint8_t, kSlots> indices_{};
};

Rgb ColourOf(const TmColor& c)
{
    return Rgb{c.Red} | Rgb{c.Green} << 8 | Rgb{c.Blue} << 16;
}

TmColor TmColourOf(Rgb colour)
{
    return {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
            static_cast<std::uint8_t>(colour >> 16)};
}

// Palette indices for colours: the first index holding a colour exactly,
// or the nearest one (squared RGB distance, the first of equals). Box
// filtering repeats its means, so the nearest colours last searched are
// kept in a small cache.
class PaletteIndices {
public:
    explicit PaletteIndices(const std::vector<TmColor>& palette) : palette_(palette)
    {
        for (std::size_t i = 0; i < palette.size(); ++i)
            exact_.FindOrAdd(ColourOf(palette[i]), static_cast<std::uint8_t>(i));
        recent_.fill({kNoColour, 0});
    }

    std::optional<std::uint8_t> Exact(Rgb colour) const { return exact_.Find(colour); }

    std::uint8_t Nearest(Rgb colour)
    {
        if (const auto exact = Exact(colour))
            return *exact;
        auto& [recentColour, recentIndex] = recent_[ColourHash(colour) % recent_.size()];
        if (recentColour != colour) {
            recentColour = colour;
            recentIndex = SearchNearest(colour);
        }
        return recentIndex;
    }

private:
    static constexpr Rgb kNoColour = 0xFFFFFFFF;

    std::uint8_t SearchNearest(Rgb colour) const
    {
        const TmColor c = TmColourOf(colour);
        std::size_t best = 0;
        int bestDistance = std::numeric_limits<int>::max();
        for (std::size_t i = 0; i < palette_.size(); ++i) {
            const int dr = palette_[i].Red - c.Red, dg = palette_[i].Green - c.Green, db = palette_[i].Blue - c.Blue;
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        return static_cast<std::uint8_t>(best);
    }

    const std::vector<TmColor>& palette_;
    ColourIndexTable exact_;
    std::array<std::pair<Rgb, std::uint8_t>, 64> recent_;
};

// A picture with no more colours than the palette holds needs no
// quantiser: the palette is its colours in order of first appearance, each
// pixel indexes its own colour, and the box-filtered levels, whose means
// are new colours, take the nearest.
std::optional<Quantised> OwnColours(const std::vector<std::unique_ptr<Bitmap>>& levels, std::size_t maxColours)
{
    Quantised out;
    ColourIndexTable seen;
    const Bitmap& picture = *levels.front();
    std::vector<std::uint8_t>& indices = out.levels.emplace_back(PixelCount(picture));
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const Rgb colour = ColourAt(picture, i);
        const auto [index, added] = seen.FindOrAdd(colour, static_cast<std::uint8_t>(out.palette.size()));
        if (added) {
            if (out.palette.size() == maxColours)
                return std::nullopt;
            out.palette.push_back(TmColourOf(colour));
        }
        indices[i] = index;
    }
    PaletteIndices palette(out.palette);
    for (std::size_t k = 1; k < levels.size(); ++k) {
        std::vector<std::uint8_t>& level = out.levels.emplace_back(PixelCount(*levels[k]));
        for (std::size_t i = 0; i < level.size(); ++i)
            level[i] = palette.Nearest(ColourAt(*levels[k], i));
    }
    return out;
}

// Every level indexed into a kept palette, when each of its colours is in
// that palette as it is; any nearest colour is left to the quantiser, so
// that a kept palette is drawn with one measure of nearness.
std::optional<Quantised> KeptColoursExactly(const std::vector<std::unique_ptr<Bitmap>>& levels,
                                            const std::vector<TmColor>& keep)
{
    Quantised out;
    const PaletteIndices palette(keep);
    for (const auto& level : levels) {
        std::vector<std::uint8_t>& indices = out.levels.emplace_back(PixelCount(*level));
        for (std::size_t i = 0; i < indices.size(); ++i) {
            const auto index = palette.Exact(ColourAt(*level, i));
            if (!index)
                return std::nullopt;
            indices[i] = *index;
        }
    }
    out.palette = keep;
    return out;
}

// libimagequant's objects, released together.
struct LiqSession {
    liq_attr* attr = liq_attr_create();
    std::vector<liq_image*> images;
    liq_histogram* histogram = nullptr;
    liq_result* result = nullptr;
    ~LiqSession()
    {
        if (result)
            liq_result_destroy(result);
        if (histogram)
            liq_histogram_destroy(histogram);
        for (liq_image* image : images)
            liq_image_destroy(image);
        if (attr)
            liq_attr_destroy(attr);
    }
};

const char* const kNoPalette = "The picture cannot be given a palette";

// The session with an image for each level, choosing at most `maxColours`
// as well as it can; none when libimagequant cannot take the levels. The
// RGBA copies must outlive the session.
bool OpenSession(LiqSession& liq, const std::vector<std::unique_ptr<Bitmap>>& levels,
                 const std::vector<std::vector<std::uint8_t>>& rgba, std::size_t maxColours)
{
    if (!liq.attr)
        return false;
    for (std::size_t k = 0; k < levels.size(); ++k)
        liq.images.push_back(
            liq_image_create_rgba(liq.attr, rgba[k].data(), levels[k]->Width(), levels[k]->Height(), 0));
    liq_set_max_colors(liq.attr, static_cast<int>(maxColours));
    liq_set_quality(liq.attr, 0, 100);
    return std::find(liq.images.begin(), liq.images.end(), nullptr) == liq.images.end();
}

std::vector<std::vector<std::uint8_t>> RgbaLevels(const std::vector<std::unique_ptr<Bitmap>>& levels)
{
    std::vector<std::vector<std::uint8_t>> rgba;
    for (const auto& level : levels)
        rgba.push_back(Rgba(*level));
    return rgba;
}

// Every level's indices into the session's chosen palette, each pixel the
// nearest colour: error diffusion measured lower, into a kept palette by
// about 2 dB and into a new one by 0.1 to 0.3 dB, on smooth pictures.
Result<Quantised> Remapped(LiqSession& liq, const std::vector<std::unique_ptr<Bitmap>>& levels)
{
    liq_set_dithering_level(liq.result, 0);
    Quantised out;
    for (std::size_t k = 0; k < levels.size(); ++k) {
        std::vector<std::uint8_t>& indices = out.levels.emplace_back(PixelCount(*levels[k]));
        if (liq_write_remapped_image(liq.result, liq.images[k], indices.data(), indices.size()) != LIQ_OK)
            return Result<Quantised>::Failure(kNoPalette);
    }
    const liq_palette* palette = liq_get_palette(liq.result);
    for (unsigned i = 0; i < palette->count; ++i)
        out.palette.push_back({palette->entries[i].r, palette->entries[i].g, palette->entries[i].b});
    return out;
}

// The palette index nearest to each colour of `chosen`.
std::vector<std::uint8_t> NearestIndices(const std::vector<TmColor>& chosen, const std::vector<TmColor>& palette)
{
    PaletteIndices indices(palette);
    std::vector<std::uint8_t> nearest;
    for (const TmColor& c : chosen)
        nearest.push_back(indices.Nearest(ColourOf(c)));
    return nearest;
}

// Indices for every level and the palette they refer to: a new palette of
// at most `maxColours`, or, when `keep` is given, that palette itself.
Result<Quantised> Quantise(const std::vector<std::unique_ptr<Bitmap>>& levels, std::size_t maxColours,
                           const std::vector<TmColor>* keep)
{
    LiqSession liq;
    const auto rgba = RgbaLevels(levels);
    if (!OpenSession(liq, levels, rgba, maxColours))
        return Result<Quantised>::Failure(kNoPalette);
    if (keep)
        for (const TmColor& c : *keep)
            liq_image_add_fixed_color(liq.images.front(), {c.Red, c.Green, c.Blue, 255});
    if (liq_image_quantize(liq.images.front(), liq.attr, &liq.result) != LIQ_OK)
        return Result<Quantised>::Failure(kNoPalette);
    Result<Quantised> out = Remapped(liq, levels);
    if (!out || !keep)
        return out;
    // libimagequant may drop or reorder the kept colours; its indices are
    // turned back into the kept palette's own.
    const std::vector<std::uint8_t> nearest = NearestIndices(out->palette, *keep);
    for (std::vector<std::uint8_t>& level : out->levels)
        for (std::uint8_t& index : level)
            index = nearest[index];
    out->palette = *keep;
    return out;
}

// How much each colour of the palette is drawn by the other images'
// levels, each image weighing kOtherImageWeight times the picture whatever
// its size; indices past the palette draw none.
std::vector<liq_histogram_entry> ColoursDrawn(const TTMFile& tm, const std::vector<std::size_t>& others,
                                              const std::vector<TmColor>& palette, std::size_t picturePixels)
{
    std::array<double, kMaxPaletteColours> weights{};
    for (const std::size_t image : others) {
        std::array<std::size_t, kMaxPaletteColours> counts{};
        std::size_t pixels = 0;
        for (const std::vector<std::uint8_t>& level : tm.Chunks[image].Body.Mips) {
            pixels += level.size();
            for (const std::uint8_t index : level)
                ++counts[index];
        }
        if (pixels == 0)
            continue;
        for (std::size_t i = 0; i < counts.size(); ++i)
            weights[i] += kOtherImageWeight * static_cast<double>(counts[i]) * static_cast<double>(picturePixels) /
                          static_cast<double>(pixels);
    }
    constexpr double kMostCount = std::numeric_limits<unsigned>::max();
    std::vector<liq_histogram_entry> drawn;
    for (std::size_t i = 0; i < palette.size(); ++i)
        if (weights[i] > 0)
            drawn.push_back({{palette[i].Red, palette[i].Green, palette[i].Blue, 255},
                             static_cast<unsigned>(std::min(std::ceil(weights[i]), kMostCount))});
    return drawn;
}

// A new palette of at most `maxColours` for the picture and the colours the
// other images draw, and the picture's levels in it.
Result<Quantised> QuantiseTogether(const std::vector<std::unique_ptr<Bitmap>>& levels, std::size_t maxColours,
                                   const std::vector<liq_histogram_entry>& othersDraw)
{
    LiqSession liq;
    const auto rgba = RgbaLevels(levels);
    if (!OpenSession(liq, levels, rgba, maxColours) || !(liq.histogram = liq_histogram_create(liq.attr)))
        return Result<Quantised>::Failure(kNoPalette);
    if (liq_histogram_add_image(liq.histogram, liq.attr, liq.images.front()) != LIQ_OK ||
        (!othersDraw.empty() && liq_histogram_add_colors(liq.histogram, liq.attr, othersDraw.data(),
                                                         static_cast<int>(othersDraw.size()), 0) != LIQ_OK) ||
        liq_histogram_quantize(liq.histogram, liq.attr, &liq.result) != LIQ_OK)
        return Result<Quantised>::Failure(kNoPalette);
    return Remapped(liq, levels);
}

// The quantiser only for what the exact paths cannot take: a picture of
// more colours than its palette, or one drawn with a kept palette that
// lacks some of its colours.
Result<Quantised> ChoosePalette(const std::vector<std::unique_ptr<Bitmap>>& levels, std::size_t maxColours,
                                const std::vector<TmColor>* keep)
{
    std::optional<Quantised> exact = keep ? KeptColoursExactly(levels, *keep) : OwnColours(levels, maxColours);
    if (exact)
        return std::move(*exact);
    return Quantise(levels, maxColours, keep);
}

// The other image's levels redrawn in the new palette: each index with a
// colour takes the new colour nearest to it; one without keeps its byte.
std::string RedrawnLevels(const TTMChunkSecond& image, const std::vector<TmColor>& old, const std::vector<TmColor>& now)
{
    std::array<std::uint8_t, kMaxPaletteColours> redrawn{};
    const std::vector<std::uint8_t> nearest = NearestIndices(old, now);
    for (std::size_t i = 0; i < redrawn.size(); ++i)
        redrawn[i] = i < nearest.size() ? nearest[i] : static_cast<std::uint8_t>(i);
    std::string bytes;
    for (const std::vector<std::uint8_t>& level : image.Mips)
        for (const std::uint8_t index : level)
            bytes.push_back(static_cast<char>(redrawn[index]));
    return bytes;
}

std::string PaletteBodyBytes(const std::vector<TmColor>& colours, std::size_t length)
{
    ByteWriter out;
    out.I32(static_cast<std::int32_t>(length));
    for (std::size_t i = 0; i < length; ++i) {
        const TmColor c = i < colours.size() ? colours[i] : TmColor{0, 0, 0};
        out.U16(c.Red).U16(c.Green).U16(c.Blue);
    }
    return out.Bytes();
}

std::string ImageBodyBytes(std::string_view nameAndUnknown, const Bitmap& picture, const Quantised& quantised)
{
    ByteWriter out;
    out.Raw(nameAndUnknown).I32(picture.Width()).I32(picture.Height());
    out.I32(static_cast<std::int32_t>(quantised.levels.size()));
    for (const std::vector<std::uint8_t>& level : quantised.levels)
        out.Raw(AsText(level));
    return out.Bytes();
}

// Bytes that take the place of a span of the texture.
struct Splice {
    ByteSpan span;
    std::string bytes;
};

// `whole` with each span replaced by its bytes; the spans do not overlap.
std::string Spliced(std::string_view whole, std::vector<Splice> splices)
{
    std::sort(splices.begin(), splices.end(),
              [](const Splice& a, const Splice& b) { return a.span.begin < b.span.begin; });
    std::string out;
    std::size_t copied = 0;
    for (const Splice& splice : splices) {
        out += whole.substr(copied, splice.span.begin - copied);
        out += splice.bytes;
        copied = splice.span.end;
    }
    out += whole.substr(copied);
    return out;
}

}  // namespace

std::unique_ptr<Bitmap> HalveBox(const Bitmap& picture)
{
    const std::int32_t w = picture.Width() / 2;
    const std::int32_t h = picture.Height() / 2;
    if (w == 0 || h == 0)
        return nullptr;
    std::unique_ptr<Bitmap> half = Bitmap::Create(w, h);
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* top = picture.Row(2 * y);
        const std::uint8_t* bottom = picture.Row(2 * y + 1);
        std::uint8_t* out = half->Row(y);
        for (std::size_t x = 0; x < static_cast<std::size_t>(w); ++x)
            for (std::size_t c = 0; c < 3; ++c) {
                const std::size_t left = x * 6 + c;
                out[x * 3 + c] =
                    static_cast<std::uint8_t>((top[left] + top[left + 3] + bottom[left] + bottom[left + 3] + 2) / 4);
            }
    }
    return half;
}

bool TmImageSharesPalette(ByteView bytes, std::int32_t imageNumber)
{
    TTMFile tm;
    Notices unheard;
    ReadTM(bytes, tm, unheard);
    if (imageNumber < 1 || imageNumber > tm.ImageCount)
        return false;
    const TmChoice choice = ChooseTmChunks(tm, imageNumber);
    return !OtherImagesDrawingWith(tm, choice.PaletteIndex, choice.ImageIndex).empty();
}

TmResult ReplaceTmImage(ByteView bytes, std::int32_t imageNumber, const Bitmap& picture, SharedPalette shared,
                        Notices& notices)
{
    TTMFile tm;
    ReadTM(bytes, tm, notices);
    if (!IsIntact(tm))
        return TmResult::Failure("The texture is damaged; it cannot take a picture");
    if (imageNumber < 1 || imageNumber > tm.ImageCount)
        return TmResult::Failure("The texture has no image " + std::to_string(imageNumber) + " (it has " +
                                 std::to_string(tm.ImageCount) + ")");
    if (picture.Width() < 1 || picture.Height() < 1)
        return TmResult::Failure("The picture has no pixels");
    const TmChoice choice = ChooseTmChunks(tm, imageNumber);
    const TTMChunks& paletteChunk = tm.Chunks[static_cast<std::size_t>(choice.PaletteIndex)];
    const TTMChunks& imageChunk = tm.Chunks[static_cast<std::size_t>(choice.ImageIndex)];
    const std::vector<TmColor>& palette = paletteChunk.Body.Palette;
    if (palette.size() < 2 || palette.size() > kMaxPaletteColours)
        return TmResult::Failure("The palette of image " + std::to_string(imageNumber) + " holds " +
                                 std::to_string(palette.size()) + " colours; a picture needs 2 to 256");
    const auto paletteSpan = PaletteBody(bytes, tm, paletteChunk);
    const auto imageSpans = ImageBody(bytes, tm, imageChunk);
    if (!paletteSpan || !imageSpans)
        return TmResult::Failure("The texture is damaged; it cannot take a picture");
    const std::vector<std::size_t> others = OtherImagesDrawingWith(tm, choice.PaletteIndex, choice.ImageIndex);
    const bool keep = !others.empty() && shared == SharedPalette::Keep;
    const std::vector<std::size_t> redrawn = keep ? std::vector<std::size_t>{} : others;
    const auto redrawnSpans = LevelSpans(bytes, tm, redrawn);
    if (!redrawnSpans)
        return TmResult::Failure("The texture is damaged; it cannot take a picture");

    const auto levels = MipChain(picture, imageChunk.Body.MipCount);
    const Result<Quantised> quantised =
        redrawn.empty()
            ? ChoosePalette(levels, palette.size(), keep ? &palette : nullptr)
            : QuantiseTogether(levels, palette.size(), ColoursDrawn(tm, redrawn, palette, PixelCount(picture)));
    if (!quantised)
        return TmResult::Failure(quantised.Reason());

    const std::string_view whole = AsText(bytes);
    const ByteSpan nameAndUnknown = imageSpans->nameAndUnknown;
    std::vector<Splice> splices{
        {*paletteSpan, PaletteBodyBytes(quantised->palette, palette.size())},
        {imageSpans->body, ImageBodyBytes(whole.substr(nameAndUnknown.begin, nameAndUnknown.end - nameAndUnknown.begin),
                                          picture, *quantised)}};
    for (std::size_t i = 0; i < redrawn.size(); ++i)
        splices.push_back({(*redrawnSpans)[i], RedrawnLevels(tm.Chunks[redrawn[i]].Body, palette, quantised->palette)});
    return Spliced(whole, std::move(splices));
}

}  // namespace morvek
