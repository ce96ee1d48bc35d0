/*
 * Turns TM container descriptions into little-endian bytes, and builds palette and image chunks
 * from pictures. BuildTm writes the header and hands each top-level chunk to WriteChunk, which
 * recurses depth-first into the children and uses the file version to decide whether each chunk
 * gets one extra word. EncodeTmImage maps every pixel through CubeIndex onto the 216-colour order
 * that ColourCubePalette produces, then halves the picture with HalfSize until one side reaches
 * zero, storing one index plane per step. Every count is taken from an optional override if one is
 * set, and otherwise from the matching vector's size.
 */
#include "TmEncoder.h"

namespace morvek::encoders {

namespace {

// Least significant byte first, so 0x01020304 is written as 04 03 02 01.
void Put32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void Put16(std::string& out, std::uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

// Writes a chunk and then its whole subtree. Every nested chunk receives the file's version.
void WriteChunk(std::string& out, const TmChunkSpec& chunk, std::int32_t version)
{
    Put32(out, chunk.beginMarker);
    Put32(out, static_cast<std::uint32_t>(chunk.type));
    // These two fixed words are written for every chunk, whatever its type.
    Put32(out, 0x11);
    Put32(out, 0x22);
    // Version 2 files carry a fifth 32-bit word before the body, so their chunk headers are 20
    // bytes instead of 16.
    if (version == 2)
        Put32(out, 0x55);
    if (chunk.type == kPaletteChunk) {
        // A palette body is a colour count followed by 6 bytes per colour.
        Put32(out, static_cast<std::uint32_t>(chunk.palette.size()));
        for (const auto& colour : chunk.palette)
            for (std::uint16_t component : colour)
                Put16(out, component);
    } else if (chunk.type == kImageChunk) {
        // The length counts the terminating zero, so "stone" is written as 6.
        Put16(out, static_cast<std::uint16_t>(chunk.name.size() + 1));
        out += chunk.name;
        out.push_back('\0');
        out.push_back(static_cast<char>(chunk.unknown6));
        Put32(out, static_cast<std::uint32_t>(chunk.width));
        Put32(out, static_cast<std::uint32_t>(chunk.height));
        Put32(out, static_cast<std::uint32_t>(chunk.mipCount));
        // Levels are appended back to back with no length of their own. Their sizes follow only
        // from width, height and halving.
        for (const auto& level : chunk.levels)
            out.append(reinterpret_cast<const char*>(level.data()), level.size());
    } else {
        // Any other type gets just the single unknown6 byte as its body.
        out.push_back(static_cast<char>(chunk.unknown6));
    }
    Put32(out, chunk.backMarker);
    // An explicit childCount is written as given, even when it does not match the number of
    // children written after it.
    Put32(out, static_cast<std::uint32_t>(chunk.childCount.value_or(static_cast<std::int32_t>(chunk.children.size()))));
    for (const TmChunkSpec& child : chunk.children)
        WriteChunk(out, child, version);
}

std::uint8_t CubeIndex(const std::uint8_t* rgb)
{
    // Rounds 0..255 to the nearest of six steps: c = 40 gives 327 / 255 = 1 and c = 200 gives 1127
    // / 255 = 4.
    const auto step = [](std::uint8_t c) { return (c * 5 + 127) / 255; };
    // The order is red-major, matching ColourCubePalette. (40, 90, 200) becomes 1*36 + 2*6 + 4 =
    // 52, which is palette entry (51, 102, 204).
    return static_cast<std::uint8_t>(step(rgb[0]) * 36 + step(rgb[1]) * 6 + step(rgb[2]));
}

RgbPicture HalfSize(const RgbPicture& picture)
{
    // Odd sizes lose their last row or column: 5 x 3 becomes 2 x 1.
    RgbPicture half(picture.width / 2, picture.height / 2);
    for (std::int32_t y = 0; y < half.height; ++y)
        for (std::int32_t x = 0; x < half.width; ++x)
            for (int c = 0; c < 3; ++c)
                half.At(x, y)[c] = static_cast<std::uint8_t>(
                    (picture.At(2 * x, 2 * y)[c] + picture.At(2 * x + 1, 2 * y)[c] + picture.At(2 * x, 2 * y + 1)[c] +
                     picture.At(2 * x + 1, 2 * y + 1)[c] + 2) / 4);
    // Each output value is the rounded mean of four values: 10, 11, 12 and 13 give (46 + 2) / 4 =
    // 12.
    return half;
}

}  // namespace

std::string BuildTm(const TmFileSpec& file)
{
    // The identifier is cut or zero-padded to exactly 4 bytes, so "AB" becomes A, B, 0, 0.
    std::string out = file.identifier.substr(0, 4);
    out.resize(4, '\0');
    Put32(out, static_cast<std::uint32_t>(file.version));
    Put32(out, static_cast<std::uint32_t>(file.unknown1));
    Put32(out, static_cast<std::uint32_t>(file.unknown2));
    // With the 4-byte identifier, these four words make a 20-byte header.
    Put32(out, static_cast<std::uint32_t>(file.chunkCount.value_or(static_cast<std::int32_t>(file.chunks.size()))));
    for (const TmChunkSpec& chunk : file.chunks)
        WriteChunk(out, chunk, file.version);
    return out;
}

TmChunkSpec PaletteChunk(std::vector<std::array<std::uint16_t, 3>> colours)
{
    TmChunkSpec chunk;
    chunk.type = kPaletteChunk;
    chunk.palette = std::move(colours);
    return chunk;
}

TmChunkSpec ColourCubePalette()
{
    std::vector<std::array<std::uint16_t, 3>> colours;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                colours.push_back({static_cast<std::uint16_t>(r * 51), static_cast<std::uint16_t>(g * 51),
                                   static_cast<std::uint16_t>(b * 51)});
    return PaletteChunk(std::move(colours));
}

TmChunkSpec EncodeTmImage(std::string name, const RgbPicture& picture)
{
    TmChunkSpec chunk;
    chunk.type = kImageChunk;
    chunk.name = std::move(name);
    chunk.width = picture.width;
    chunk.height = picture.height;
    RgbPicture level = picture;
    // The loop stops once a side halves to zero. 48 x 24 yields 48x24, 24x12, 12x6, 6x3 and 3x1,
    // which is five levels.
    while (level.width > 0 && level.height > 0) {
        std::vector<std::uint8_t> indices;
        indices.reserve(static_cast<std::size_t>(level.width) * level.height);
        for (std::int32_t y = 0; y < level.height; ++y)
            for (std::int32_t x = 0; x < level.width; ++x)
                indices.push_back(CubeIndex(level.At(x, y)));
        chunk.levels.push_back(std::move(indices));
        level = HalfSize(level);
    }
    // The mip count is set afterwards from the levels actually made.
    chunk.mipCount = static_cast<std::int32_t>(chunk.levels.size());
    return chunk;
}

}  // namespace morvek::encoders
