#pragma once
// What fuzz_archive_edit reads from its input: an archive and the changes
// to make to it. make_fuzz_seeds writes its seeds with the same layout:
//   I32 archive Unknown, U8 flags (1: hold the edit lock, 2: write over the
//   archive itself), U8 entry count (up to kMostEntries), per entry a text
//   name, a text of bytes and an I32 Unknown; then changes to the end, each
//   a U8 kind and its fields (an index as a U8 less one, so that -1 and
//   indices past the end come up too).
// A text is a U8 length and that many bytes. Missing bytes read as zeros.

#include <cstdint>
#include <string>
#include <vector>

#include "_MyFunc/ByteCursor.h"
#include "_MyFunc/ByteWriter.h"

namespace morvek::fuzz {

struct PlannedArchiveEntry {
    std::string name;
    std::string bytes;
    std::int32_t unknown = 0;
};

enum class EditKind : std::uint8_t { AddBytes, AddFile, ReplaceWithBytes, ReplaceWithFile, Rename, Remove, Count };

struct ArchiveEdit {
    EditKind kind = EditKind::AddBytes;
    std::int32_t index = -1;   // the replaced, renamed or removed entry
    std::string name;          // added or new name
    std::string bytes;         // added or new bytes
    std::int32_t unknown = 0;  // of an added entry
};

struct ArchivePlan {
    std::int32_t archiveUnknown = 0;
    bool lock = false;
    bool overItself = false;
    std::vector<PlannedArchiveEntry> entries;
    std::vector<ArchiveEdit> edits;
};

constexpr std::size_t kMostEntries = 8;
constexpr std::size_t kMostEdits = 24;

constexpr bool EditHasIndex(EditKind kind)
{
    return kind != EditKind::AddBytes && kind != EditKind::AddFile;
}
constexpr bool EditHasName(EditKind kind)
{
    return kind == EditKind::AddBytes || kind == EditKind::AddFile || kind == EditKind::Rename;
}
constexpr bool EditHasBytes(EditKind kind)
{
    return kind != EditKind::Rename && kind != EditKind::Remove;
}

namespace plan_detail {

inline std::string ReadText(ByteCursor& in)
{
    return ToByteString(in.Take(in.ReadLE<std::uint8_t>()));
}

inline void WriteText(ByteWriter& out, const std::string& text)
{
    const std::string_view kept = std::string_view(text).substr(0, 255);
    out.U8(static_cast<std::uint8_t>(kept.size())).Raw(kept);
}

}  // namespace plan_detail

inline ArchivePlan DecodeArchivePlan(ByteView input)
{
    using plan_detail::ReadText;
    ByteCursor in(input);
    ArchivePlan plan;
    plan.archiveUnknown = in.ReadLE<std::int32_t>();
    const auto flags = in.ReadLE<std::uint8_t>();
    plan.lock = (flags & 1) != 0;
    plan.overItself = (flags & 2) != 0;
    const std::size_t entries = in.ReadLE<std::uint8_t>() % (kMostEntries + 1);
    for (std::size_t i = 0; i < entries; ++i) {
        PlannedArchiveEntry& entry = plan.entries.emplace_back();
        entry.name = ReadText(in);
        // A stored name ends at its first zero byte.
        entry.name = entry.name.substr(0, entry.name.find('\0'));
        entry.bytes = ReadText(in);
        entry.unknown = in.ReadLE<std::int32_t>();
    }
    while (in.Remaining() > 0 && plan.edits.size() < kMostEdits) {
        ArchiveEdit& edit = plan.edits.emplace_back();
        edit.kind = static_cast<EditKind>(in.ReadLE<std::uint8_t>() % static_cast<std::uint8_t>(EditKind::Count));
        if (EditHasIndex(edit.kind))
            edit.index = std::int32_t{in.ReadLE<std::uint8_t>()} - 1;
        if (EditHasName(edit.kind))
            edit.name = ReadText(in);
        if (EditHasBytes(edit.kind))
            edit.bytes = ReadText(in);
        if (!EditHasIndex(edit.kind))
            edit.unknown = in.ReadLE<std::int32_t>();
    }
    return plan;
}

inline std::string EncodeArchivePlan(const ArchivePlan& plan)
{
    using plan_detail::WriteText;
    ByteWriter out;
    out.I32(plan.archiveUnknown).U8(static_cast<std::uint8_t>((plan.lock ? 1 : 0) | (plan.overItself ? 2 : 0)));
    out.U8(static_cast<std::uint8_t>(plan.entries.size()));
    for (const PlannedArchiveEntry& entry : plan.entries) {
        WriteText(out, entry.name);
        WriteText(out, entry.bytes);
        out.I32(entry.unknown);
    }
    for (const ArchiveEdit& edit : plan.edits) {
        out.U8(static_cast<std::uint8_t>(edit.kind));
        if (EditHasIndex(edit.kind))
            out.U8(static_cast<std::uint8_t>(edit.index + 1));
        if (EditHasName(edit.kind))
            WriteText(out, edit.name);
        if (EditHasBytes(edit.kind))
            WriteText(out, edit.bytes);
        if (!EditHasIndex(edit.kind))
            out.I32(edit.unknown);
    }
    return out.Bytes();
}

}  // namespace morvek::fuzz
