/*
 * Parses a TM texture. ReadTM reads the 20-byte header and checks the identifier, then has a
 * ChunkReader read ChunkCount top-level chunks. Each chunk is read recursively with its children
 * and appended to tm.Chunks, so the list is in depth-first order. A chunk is a 16-byte header, an
 * extra field in Version 2 files, a body chosen by type (palette, image, or a single byte), a back
 * marker and a child count. The first failing chunk ends the whole read, and whatever was appended
 * stays.
 */
#include <algorithm>

#include "MipLevels.h"
#include "Tm.h"
#include "_MyFunc/CheckedInt.h"
#include "_MyFunc/MyF.h"
#include "_MyFunc/NumberFormat.h"
#include "_MyFunc/TextCompare.h"

namespace morvek {

namespace {

// Three 16-bit components per colour.
constexpr std::size_t kPaletteEntryBytes = 6;

class ChunkReader {
public:
    ChunkReader(ByteCursor& in, TTMFile& tm, Notices& notices) : in_(in), tm_(tm), notices_(notices) {}

    // Reads one chunk with its children at nesting `level` (0 for the top).
    // False when the chunk failed: a damaged chunk after its message, or a
    // negative or overflowing size without one. Either ends the whole read,
    // as every parent of a failed chunk fails in turn.
    bool ReadTMChunk(std::int32_t level);

private:
    // Nested reads append to tm_.Chunks and may reallocate it, so a chunk reference must not be
    // held across ReadChildren.
    TTMChunks& Chunk(std::size_t index) { return tm_.Chunks[index]; }
    bool ReadBody(std::size_t index);
    bool ReadPalette(std::size_t index);
    bool ReadImage(std::size_t index);
    bool ReadChildren(std::size_t index, std::int32_t level);

    ByteCursor& in_;
    TTMFile& tm_;
    Notices& notices_;
};

bool ChunkReader::ReadTMChunk(std::int32_t level)
{
    // Chunks are addressed by index: the list grows while children are read.
    const std::size_t index = tm_.Chunks.size();
    // The chunk is appended before the depth check, so even a chunk that fails appears in the
    // list; top-level chunks get Level 1.
    tm_.Chunks.emplace_back().Level = level + 1;
    // This caps the recursion, which otherwise goes one call deeper for each announced level of
    // nesting.
    if (level + 1 > kTmMaxDepth) {
        notices_.Message("Error. Chunks nested too deep.  Chunk:" + std::to_string(index));
        return false;
    }
    TTMChunks& chunk = Chunk(index);
    chunk.BeginMarker = in_.ReadLE<std::uint32_t>();
    chunk.ChunkType = in_.ReadLE<std::int32_t>();
    chunk.Unknown3 = in_.ReadLE<std::int32_t>();
    chunk.Unknown4 = in_.ReadLE<std::int32_t>();
    // The offset is taken before Unknown5; TmEncode's BodyStart adds those 4 bytes back for
    // Version 2.
    chunk.Body.DataOffset = static_cast<std::int32_t>(in_.Position());
    if (chunk.BeginMarker != kTmBeginMarker) {
        notices_.Message("Error. Wrong begin marker :" + HexText(chunk.BeginMarker) +
                         "  Chunk:" + std::to_string(index));
        return false;
    }
    if (tm_.Version == 2)
        chunk.Body.Unknown5 = in_.ReadLE<std::int32_t>();
    if (!ReadBody(index))
        return false;

    chunk.BackMarker = in_.ReadLE<std::uint32_t>();
    chunk.ChildCount = in_.ReadLE<std::int32_t>();
    if (chunk.BackMarker != kTmBackMarker) {
        notices_.Message("Error. Wrong back marker :" + HexText(chunk.BackMarker));
        return false;
    }
    return ReadChildren(index, level);
}

bool ChunkReader::ReadBody(std::size_t index)
{
    TTMChunks& chunk = Chunk(index);
    if (chunk.ChunkType == kTmPaletteChunk)
        return ReadPalette(index);
    if (chunk.ChunkType == kTmImageChunk)
        return ReadImage(index);
    // An unknown type gets a beep and a one-byte body, and reading goes on.
    notices_.Beep();
    chunk.Body.Unknown6 = in_.ReadLE<std::uint8_t>();
    return true;
}

bool ChunkReader::ReadPalette(std::size_t index)
{
    const auto count = in_.ReadLE<std::int32_t>();
    if (count < 0)
        return false;
    // Entries past the data would be all zero, which passes the colour
    // check; only the entries the data covers are kept.
    const std::size_t covered = (in_.Remaining() + kPaletteEntryBytes - 1) / kPaletteEntryBytes;
    const std::size_t kept = std::min(static_cast<std::size_t>(count), covered);
    std::vector<TmColor>& palette = Chunk(index).Body.Palette;
    palette.resize(kept);
    for (std::size_t j = 0; j < kept; ++j) {
        std::uint8_t* components[] = {&palette[j].Red, &palette[j].Green, &palette[j].Blue};
        for (std::uint8_t* component : components) {
            const auto value = in_.ReadLE<std::uint16_t>();
            // A 16-bit component above 255 fails the chunk and names the entry.
            if (!InRange(value, 0, 255)) {
                notices_.Message("Wrong color type 1 : " + std::to_string(value) + " Ind:" + std::to_string(j));
                return false;
            }
            *component = static_cast<std::uint8_t>(value);
        }
    }
    return true;
}

bool ChunkReader::ReadImage(std::size_t index)
{
    TTMChunkSecond& body = Chunk(index).Body;
    const auto nameLength = in_.ReadLE<std::uint16_t>();
    const ByteView name = in_.Take(nameLength);
    // The stored length counts one trailing byte that the name drops. Length 5 over "abcd" plus
    // one byte gives "abcd"; length 0 gives "". The name is shorter when the data ended early.
    body.Name = ToByteString(name.first(std::min<std::size_t>(name.size(), nameLength > 0 ? nameLength - 1u : 0u)));
    body.Unknown6 = in_.ReadLE<std::uint8_t>();
    body.Width = in_.ReadLE<std::int32_t>();
    body.Height = in_.ReadLE<std::int32_t>();
    body.MipCount = in_.ReadLE<std::int32_t>();
    if (body.MipCount < 0)
        return false;
    bool sizesFit = true;
    // Each level takes width x height bytes. An overflowing or negative product fails the chunk. A
    // zero-sized level stops the walk but still succeeds, since every later level is empty. For 8
    // x 4 with MipCount 4, levels of 32, 8 and 2 bytes are kept, then 1 x 0 stops.
    WalkMipLevels(body.Width, body.Height, body.MipCount, [&](const MipLevel& level) {
        // Halved 32-bit sides stay 32-bit.
        const std::optional<std::int32_t> bytes =
            TryMultiply(static_cast<std::int32_t>(level.width), static_cast<std::int32_t>(level.height));
        sizesFit = bytes && *bytes >= 0;
        if (!sizesFit || *bytes == 0)
            return false;
        const ByteView stored = in_.Take(static_cast<std::size_t>(*bytes));
        body.Mips.emplace_back(stored.begin(), stored.end());
        return true;
    });
    return sizesFit;
}

bool ChunkReader::ReadChildren(std::size_t index, std::int32_t level)
{
    // The count is copied because Chunk(index) may move while children are read; a negative count
    // reads no children.
    const std::int32_t children = Chunk(index).ChildCount;
    for (std::int32_t i = 0; i < children; ++i)
        if (!ReadTMChunk(level + 1))
            return false;
    return true;
}

// Counts image chunks at or after the first palette chunk in depth-first order: image, palette,
// image, image gives 2.
std::int32_t CountNumberedImages(const std::vector<TTMChunks>& chunks)
{
    std::int32_t count = 0;
    bool paletteSeen = false;
    for (const TTMChunks& chunk : chunks) {
        paletteSeen = paletteSeen || chunk.ChunkType == kTmPaletteChunk;
        count += paletteSeen && chunk.ChunkType == kTmImageChunk;
    }
    return count;
}

}  // namespace

void ClearTM(TTMFile& tm)
{
    tm = TTMFile{};
}

void ReadTM(ByteView bytes, TTMFile& tm, Notices& notices)
{
    ClearTM(tm);
    ByteCursor in(bytes);
    in.ReadSome(tm.Identifier.data(), tm.Identifier.size());
    tm.Version = in.ReadLE<std::int32_t>();
    tm.Unknown1 = in.ReadLE<std::int32_t>();
    tm.Unknown2 = in.ReadLE<std::int32_t>();
    tm.ChunkCount = in.ReadLE<std::int32_t>();
    // Version 1 only beeps; reading continues.
    if (tm.Version == 1)
        notices.Beep();
    const std::string_view identifier(tm.Identifier.data(), tm.Identifier.size());
    if (!SameText(identifier, "BIFF")) {
        notices.Message("Error. Wrong identifer : '" + std::string(identifier) + "' .");
        // On a wrong identifier the header fields already read are dropped, leaving an empty
        // record.
        ClearTM(tm);
        return;
    }
    ChunkReader reader(in, tm, notices);
    // The first failing chunk stops the loop; ImageCount is still counted from the chunks read
    // before it.
    for (std::int32_t i = 0; i < tm.ChunkCount; ++i)
        if (!reader.ReadTMChunk(0))
            break;
    tm.ImageCount = CountNumberedImages(tm.Chunks);
}

}  // namespace morvek
