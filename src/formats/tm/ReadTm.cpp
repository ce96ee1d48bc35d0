#include <algorithm>
#include <climits>

#include "Tm.h"
#include "_MyFunc/MyF.h"
#include "_MyFunc/NumberFormat.h"
#include "_MyFunc/TextCompare.h"
#include "_MyFunc/UserEvents.h"

namespace morvek {

namespace {

constexpr std::size_t kPaletteEntryBytes = 6;

// Ends the whole read without a message: a negative or overflowing size.
struct StopReading {};

class ChunkReader {
public:
    ChunkReader(ByteCursor& in, TTMFile& tm) : in_(in), tm_(tm) {}

    // Reads one chunk with its children at nesting `level` (0 for the top).
    bool ReadTMChunk(std::int32_t level);

private:
    TTMChunks& Chunk(std::size_t index) { return tm_.Chunks[index]; }
    bool ReadPalette(std::size_t index);
    void ReadImage(std::size_t index);
    bool ReadChildren(std::size_t index, std::int32_t level);

    ByteCursor& in_;
    TTMFile& tm_;
};

bool ChunkReader::ReadTMChunk(std::int32_t level)
{
    // Chunks are addressed by index: the list grows while children are read.
    const std::size_t index = tm_.Chunks.size();
    tm_.Chunks.emplace_back().Level = level + 1;
    if (level + 1 > kTmMaxDepth) {
        ShowMessage("Error. Chunks nested too deep.  Chunk:" + std::to_string(index));
        return false;
    }
    TTMChunks& chunk = Chunk(index);
    chunk.BeginMarker = in_.ReadLE<std::uint32_t>();
    chunk.ChunkType = in_.ReadLE<std::int32_t>();
    chunk.Unknown3 = in_.ReadLE<std::int32_t>();
    chunk.Unknown4 = in_.ReadLE<std::int32_t>();
    chunk.Body.DataOffset = static_cast<std::int32_t>(in_.Position());
    if (chunk.BeginMarker != kTmBeginMarker) {
        ShowMessage("Error. Wrong begin marker :" + HexText(chunk.BeginMarker) + "  Chunk:" + std::to_string(index));
        return false;
    }
    if (tm_.Version == 2)
        chunk.Body.Unknown5 = in_.ReadLE<std::int32_t>();

    if (chunk.ChunkType == kTmPaletteChunk) {
        if (!ReadPalette(index))
            return false;
    } else if (chunk.ChunkType == kTmImageChunk) {
        ReadImage(index);
    } else {
        Beep();
        chunk.Body.Unknown6 = in_.ReadLE<std::uint8_t>();
    }

    TTMChunks& done = Chunk(index);
    done.BackMarker = in_.ReadLE<std::uint32_t>();
    done.ChildCount = in_.ReadLE<std::int32_t>();
    if (done.BackMarker != kTmBackMarker) {
        ShowMessage("Error. Wrong back marker :" + HexText(done.BackMarker));
        return false;
    }
    return ReadChildren(index, level);
}

bool ChunkReader::ReadPalette(std::size_t index)
{
    const auto count = in_.ReadLE<std::int32_t>();
    if (count < 0)
        throw StopReading();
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
            if (!InRange(value, 0, 255)) {
                ShowMessage("Wrong color type 1 : " + std::to_string(value) + " Ind:" + std::to_string(j));
                return false;
            }
            *component = static_cast<std::uint8_t>(value);
        }
    }
    return true;
}

void ChunkReader::ReadImage(std::size_t index)
{
    TTMChunkSecond& body = Chunk(index).Body;
    const auto nameLength = in_.ReadLE<std::uint16_t>();
    const ByteView name = in_.Take(nameLength);
    body.Name = ToByteString(name.first(std::min<std::size_t>(name.size(), nameLength > 0 ? nameLength - 1u : 0u)));
    body.Unknown6 = in_.ReadLE<std::uint8_t>();
    body.Width = in_.ReadLE<std::int32_t>();
    body.Height = in_.ReadLE<std::int32_t>();
    body.MipCount = in_.ReadLE<std::int32_t>();
    if (body.MipCount < 0)
        throw StopReading();
    std::int64_t w = body.Width;
    std::int64_t h = body.Height;
    for (std::int32_t k = 0; k < body.MipCount; ++k) {
        const std::int64_t size = w * h;
        if (size < 0 || size > INT32_MAX)
            throw StopReading();
        if (size == 0)
            break;
        const ByteView level = in_.Take(static_cast<std::size_t>(size));
        body.Mips.emplace_back(level.begin(), level.end());
        w /= 2;
        h /= 2;
    }
}

bool ChunkReader::ReadChildren(std::size_t index, std::int32_t level)
{
    const std::int32_t children = Chunk(index).ChildCount;
    for (std::int32_t i = 0; i < children; ++i)
        if (!ReadTMChunk(level + 1))
            return false;
    return true;
}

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

void ReadTM(ByteView bytes, TTMFile& tm)
{
    ClearTM(tm);
    ByteCursor in(bytes);
    in.ReadSome(tm.Identifier.data(), tm.Identifier.size());
    tm.Version = in.ReadLE<std::int32_t>();
    tm.Unknown1 = in.ReadLE<std::int32_t>();
    tm.Unknown2 = in.ReadLE<std::int32_t>();
    tm.ChunkCount = in.ReadLE<std::int32_t>();
    if (tm.Version == 1)
        Beep();
    const std::string_view identifier(tm.Identifier.data(), tm.Identifier.size());
    if (!SameText(identifier, "BIFF")) {
        ShowMessage("Error. Wrong identifer : '" + std::string(identifier) + "' .");
        ClearTM(tm);
        return;
    }
    ChunkReader reader(in, tm);
    try {
        for (std::int32_t i = 0; i < tm.ChunkCount; ++i)
            if (!reader.ReadTMChunk(0))
                break;
    } catch (const StopReading&) {
    }
    tm.ImageCount = CountNumberedImages(tm.Chunks);
}

}  // namespace morvek
