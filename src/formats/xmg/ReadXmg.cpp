#include <algorithm>
#include <bit>
#include <cstring>

#include "Xmg.h"
#include "_MyFunc/CheckedInt.h"
#include "_MyFunc/Notices.h"
#include "_MyFunc/NumberFormat.h"

namespace morvek {

static_assert(std::endian::native == std::endian::little, "header fields are filled byte by byte");

namespace {

constexpr std::size_t kGroupBytes = 6;
constexpr std::size_t kTileBytes = sizeof(XmgTile);

// Reads the header fields in file order. Bytes that do not arrive keep the
// field's previous bytes (zero after ClearXMG); fields are little-endian
// like this machine, so a short read fills a field from its low byte.
void ReadHeader(ByteCursor& in, TXMGFile& xmg)
{
    const auto read = [&in](auto& field) {
        std::uint8_t bytes[sizeof field];
        std::memcpy(bytes, &field, sizeof field);
        in.ReadSome(bytes, sizeof field);
        std::memcpy(&field, bytes, sizeof field);
    };
    read(xmg.Unknown1);
    read(xmg.Red);
    read(xmg.Green);
    read(xmg.Blue);
    read(xmg.Unknown2);
    read(xmg.Width);
    read(xmg.Height);
    read(xmg.ScanLineLength);
    read(xmg.Unknown3);
    read(xmg.Unknown4);
}

void ReportCutShortPayload(Notices& notices)
{
    notices.Message("Error XMGFile.Data length");
    notices.Beep();
}

RunHeader PeekRunHeader(ByteView head)
{
    if (head[0] < 0xC0)
        return {static_cast<std::uint8_t>(head[0] >> 6), head[0] & 0x3F, false};
    return {static_cast<std::uint8_t>((head[0] >> 4) & 3), (head[0] & 0x0F) * 256 + head[1], true};
}

std::size_t PayloadBytes(const RunHeader& header)
{
    const std::size_t count = static_cast<std::size_t>(header.Count);
    return header.Kind == 0 ? count * kGroupBytes : header.Kind == 2 ? count * kTileBytes : 0;
}

struct RunTotals {
    std::size_t runs = 0;
    std::size_t tiles = 0;
};

// Walks the run headers the way ReadXMG does, without reports, so that the
// run and tile arrays are sized once: growing them run by run would need
// twice their size for a while.
RunTotals CountRuns(ByteView data)
{
    RunTotals totals;
    ByteCursor in(data);
    while (in.Remaining() >= 2) {
        const RunHeader header = PeekRunHeader(in.Rest().first(2));
        in.Skip(header.TwoBytes ? 2 : 1);
        ++totals.runs;
        if (header.Kind == 0 || header.Kind == 2)
            totals.tiles += static_cast<std::size_t>(header.Count);
        const std::size_t payload = PayloadBytes(header);
        if (payload > in.Remaining())
            break;
        in.Skip(payload);
    }
    return totals;
}

// Copies a run's payload of `count` records of `recordBytes` into `target`;
// a payload the data cannot hold is reported, and what is there is copied.
// Returns false when the run was cut short (reading then ends).
bool CopyPayload(ByteCursor& data, std::uint8_t* target, std::int32_t count, std::size_t recordBytes, Notices& notices)
{
    const bool whole = FitsInRemaining(count, recordBytes, data.Remaining());
    if (!whole)
        ReportCutShortPayload(notices);
    data.ReadSome(target, static_cast<std::size_t>(count) * recordBytes);
    return whole;
}

// Groups the data does not hold are all zero.
bool ReadLumaChromaRun(ByteCursor& data, std::int32_t count, XmgTile* tiles, Notices& notices)
{
    const bool whole = FitsInRemaining(count, kGroupBytes, data.Remaining());
    if (!whole)
        ReportCutShortPayload(notices);
    const std::size_t held = whole ? static_cast<std::size_t>(count) : data.Remaining() / kGroupBytes;
    ConvertYCbCrTiles(data.Rest().data(), held, tiles);
    data.Skip(held * kGroupBytes);
    for (std::size_t i = held; i < static_cast<std::size_t>(count); ++i) {
        std::uint8_t group[kGroupBytes] = {};
        data.ReadSome(group, kGroupBytes);
        tiles[i] = ConvertYCbCrTile(group);
    }
    return whole;
}

// Tiles the data does not hold are all zero.
bool ReadRgbRun(ByteCursor& data, std::int32_t count, XmgTile* tiles, Notices& notices)
{
    std::fill_n(tiles, count, XmgTile{});
    return count == 0 || CopyPayload(data, tiles->data(), count, kTileBytes, notices);
}

}  // namespace

void ClearXMG(TXMGFile& xmg)
{
    xmg = TXMGFile{};
}

RunHeader DecodeOptCode(std::uint8_t b0, std::uint8_t b1, std::int32_t runIndex, Notices& notices)
{
    const std::uint8_t head[2] = {b0, b1};
    const RunHeader code = PeekRunHeader(ByteView(head));
    if (code.Kind == 3)
        notices.Refuse("Wrong OptCode !  Tile: " + std::to_string(runIndex));
    return code;
}

void ReadXMG(ByteView bytes, TXMGFile& xmg, Notices& notices)
{
    ByteCursor in(bytes);
    ReadHeader(in, xmg);
    const ByteView rest = in.Rest();
    xmg.Data.assign(rest.begin(), rest.end());
    if (xmg.Data.size() == 1) {
        notices.Beep();
        return;
    }
    const RunTotals totals = CountRuns(ByteView(xmg.Data));
    std::size_t nextTile = xmg.Pixels.size();
    xmg.Tiles.reserve(xmg.Tiles.size() + totals.runs);
    xmg.Pixels.resize(nextTile + totals.tiles);
    ByteCursor data{ByteView(xmg.Data)};
    while (data.Remaining() >= 2) {
        const ByteView head = data.Rest().first(2);
        const RunHeader header = DecodeOptCode(head[0], head[1], static_cast<std::int32_t>(xmg.Tiles.size()), notices);
        data.Skip(header.TwoBytes ? 2 : 1);
        TXMGTiles& run = xmg.Tiles.emplace_back();
        run.OptCode = header.Kind;
        run.Count = static_cast<std::uint16_t>(header.Count);
        XmgTile* tiles = xmg.Pixels.data() + nextTile;
        if (HasStoredTiles(run))
            nextTile += static_cast<std::size_t>(header.Count);
        const bool whole = header.Kind == 0   ? ReadLumaChromaRun(data, header.Count, tiles, notices)
                           : header.Kind == 2 ? ReadRgbRun(data, header.Count, tiles, notices)
                                              : true;
        if (!whole)
            break;
    }
}

std::vector<std::span<const XmgTile>> XmgRunPixels(const TXMGFile& xmg)
{
    std::vector<std::span<const XmgTile>> runs;
    std::size_t next = 0;
    for (const TXMGTiles& run : xmg.Tiles) {
        const std::size_t count = HasStoredTiles(run) ? run.Count : 0;
        runs.emplace_back(xmg.Pixels.data() + next, count);
        next += count;
    }
    return runs;
}

std::string XMGHeaderText(const TXMGFile& xmg)
{
    const auto line = [](const char* label, std::int32_t value) {
        return std::string(label) + std::to_string(value) + "  [ " + HexText(static_cast<std::uint32_t>(value), 4) +
               " ]\r\n";
    };
    const auto hex2 = [](std::uint8_t value) { return HexText(value, 2); };
    return "RGB: " + std::to_string(xmg.Red) + " " + std::to_string(xmg.Green) + " " + std::to_string(xmg.Blue) +
           "  [ " + hex2(xmg.Red) + " " + hex2(xmg.Green) + " " + hex2(xmg.Blue) + " ]\r\n" +
           line("Weidth: ", xmg.Width) + line("Height: ", xmg.Height) + line("ScanLineLength: ", xmg.ScanLineLength) +
           line("Unknown1 ( usually 3 ): ", xmg.Unknown1) + line("Unknown2: ", xmg.Unknown2) +
           line("Unknown3: ", xmg.Unknown3) + line("Unknown4: ", xmg.Unknown4);
}

}  // namespace morvek
