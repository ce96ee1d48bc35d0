// morvek diff: what changed from one archive to another, entry by entry, by
// the bytes the entries hold. Exit status as diff's: 0 when the archives
// hold the same entries, 1 when they differ, 2 when an archive could not be
// read whole (each such problem is reported on stderr).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ArchiveInput.h"
#include "Commands.h"
#include "JsonText.h"
#include "OrderedPool.h"
#include "StandardOutput.h"
#include "StderrEvents.h"
#include "TerminalText.h"
#include "browse/ArchiveDiff.h"
#include "browse/ArchiveFolder.h"

namespace morvek::cli {

namespace {

constexpr int kSame = 0;
constexpr int kDifferent = 1;
constexpr int kTrouble = 2;

// 1 << 20 = 1048576 bytes: buffered output is written out once it reaches 1 MiB, so a large diff
// is not built whole in memory.
constexpr std::size_t kFlushAt = std::size_t{1} << 20;

struct DiffCommandOptions {
    std::string oldPath;
    std::string newPath;
    bool json = false;
    bool stat = false;
    bool pictures = false;
};

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// Both catalogues, read at once, or nothing after a report of each that
// cannot be read, or whose header disagrees with its records: then its
// entries could not all be compared.
std::optional<std::pair<TXArc, TXArc>> ReadBothCatalogues(const std::string& oldPath, const std::string& newPath)
{
    // The code below takes loaded[0] as the old archive and loaded[1] as the new one, in the order
    // they are passed in.
    std::vector<LoadedArchive> loaded =
        LoadArchives({{ArchiveShownAs(oldPath), oldPath}, {ArchiveShownAs(newPath), newPath}}, BatchThreads());
    bool trouble = false;
    for (const LoadedArchive& archive : loaded) {
        const std::string shown = Quoted(archive.where.relativePath);
        bool damaged = false;
        // Only texts from the second callback are reported, and each one marks the archive
        // damaged; the first callback does nothing.
        archive.notices.ForEach([] {},
                                [&](const std::string& text) {
                                    ReportError(shown + ": " + text);
                                    damaged = true;
                                });
        if (!archive.catalogue) {
            ReportError(shown + ": " + archive.problem);
            damaged = true;
        } else if (!damaged) {
            // CatalogueDamage is checked only for an archive that has a catalogue and had no
            // notice reported.
            if (const std::optional<std::string> damage = CatalogueDamage(*archive.catalogue)) {
                ReportError(shown + ": " + *damage);
                damaged = true;
            }
        }
        // Both archives are checked before returning, so problems in each are reported, not just
        // the first.
        trouble = trouble || damaged;
    }
    if (trouble)
        return std::nullopt;
    return std::pair(std::move(*loaded[0].catalogue), std::move(*loaded[1].catalogue));
}

// How a difference is named: a word in JSON, a letter on a text line.
struct StatusNames {
    const char* word;
    char letter;
};

StatusNames NamesOf(DiffStatus status)
{
    switch (status) {
    case DiffStatus::Changed:
        return {"changed", 'M'};
    case DiffStatus::Added:
        return {"added", 'A'};
    case DiffStatus::Removed:
        return {"removed", 'D'};
    case DiffStatus::Renamed:
        return {"renamed", 'R'};
    }
    // A status outside the four cases gets an empty word and the letter '?'.
    return {"", '?'};
}

class DiffOutput {
public:
    DiffOutput(const TXArc& before, const TXArc& after, const ArchiveDifferences& diff)
        : before_(before), after_(after), diff_(diff)
    {}

    void Lines(bool stat)
    {
        // Each difference gives one line: its letter, a space, then the name. A rename from a.xmg
        // to b.xmg reads "R a.xmg -> b.xmg", and --pictures adds a tab and the picture text.
        for (const EntryDifference& d : diff_.differences) {
            // Once stdout has failed, the loop stops without writing the rest or the stat line.
            if (StandardOutputFailed())
                return;
            text_ += NamesOf(d.status).letter;
            text_ += ' ';
            if (d.status == DiffStatus::Renamed)
                text_ += EscapeControlBytes(OldName(d)) + " -> ";
            // The new name is shown when the entry has a new index, otherwise the old one.
            text_ += EscapeControlBytes(d.newIndex >= 0 ? NewName(d) : OldName(d));
            if (d.picture)
                text_ += '\t' + PictureText(*d.picture);
            text_ += '\n';
            FlushWhenFull();
        }
        if (stat)
            text_ += StatText();
        // Writes whatever is left since the last flush.
        WriteOut(text_);
    }

    void Json(bool stat)
    {
        text_ = "{\"differences\":[";
        bool first = true;
        for (const EntryDifference& d : diff_.differences) {
            if (StandardOutputFailed())
                return;
            // exchange returns the old value of first and clears it, so only the first object has
            // no leading comma.
            text_ += std::exchange(first, false) ? "\n{" : ",\n{";
            AppendJsonObject(d);
            text_ += '}';
            FlushWhenFull();
        }
        // An empty list closes as "[]"; otherwise the closing bracket goes on its own line.
        text_ += first ? "]" : "\n]";
        if (stat)
            text_ += ",\n\"stat\":" + StatJson();
        text_ += "}\n";
        WriteOut(text_);
    }

private:
    std::string_view OldName(const EntryDifference& d) const
    {
        return before_.FileName(static_cast<std::size_t>(d.oldIndex));
    }
    std::string_view NewName(const EntryDifference& d) const
    {
        return after_.FileName(static_cast<std::size_t>(d.newIndex));
    }

    void FlushWhenFull()
    {
        if (text_.size() < kFlushAt)
            return;
        WriteOut(text_);
        text_.clear();
    }

    static std::string SideText(const DrawnSide& side)
    {
        // A side that could not be drawn shows its problem instead of a size.
        if (!side.problem.empty())
            return "not drawn (" + side.problem + ")";
        return std::to_string(side.width) + "x" + std::to_string(side.height);
    }

    static std::string PictureText(const PictureChange& picture)
    {
        std::string text = SideText(picture.before) + " -> " + SideText(picture.after);
        // With 3 differing pixels and a largest difference of 40, this gives "64x64 -> 64x64, 3
        // pixels differ, largest channel difference 40". With no pixel counts and both sides
        // drawn, it reports that the sizes differ.
        if (picture.pixels)
            text += ", " + std::to_string(picture.pixels->pixels) +
                    (picture.pixels->pixels == 1 ? " pixel differs" : " pixels differ") +
                    ", largest channel difference " + std::to_string(picture.pixels->largest);
        else if (picture.before.problem.empty() && picture.after.problem.empty())
            text += ", sizes differ";
        // The whole text is escaped, because problem texts are included as they are.
        return EscapeControlBytes(text);
    }

    // twoSizes shows old -> new bytes; otherwise one side's bytes are shown. With 2 changed
    // entries going from 10 to 12 bytes: "2 changed (10 -> 12 bytes)".
    static std::string TallyText(const DiffTally& tally, const char* what, bool twoSizes, bool oldSide)
    {
        std::string text = std::to_string(tally.entries) + " " + what + " (";
        if (twoSizes)
            text += std::to_string(tally.oldBytes) + " -> " + std::to_string(tally.newBytes);
        else
            text += std::to_string(oldSide ? tally.oldBytes : tally.newBytes);
        return text + " bytes)";
    }

    std::string StatText() const
    {
        // Only changed entries show both sides; removed shows old bytes, and added, renamed and
        // unchanged show new bytes.
        return TallyText(diff_.changed, "changed", true, false) + ", " +
               TallyText(diff_.added, "added", false, false) + ", " +
               TallyText(diff_.removed, "removed", false, true) + ", " +
               TallyText(diff_.renamed, "renamed", false, false) + ", " +
               TallyText(diff_.unchanged, "unchanged", false, false) + "\n";
    }

    static std::string TallyJson(const char* what, const DiffTally& tally)
    {
        // Unlike the text form, the JSON keeps both byte counts for every kind of change.
        return std::string("\"") + what + "\":{\"entries\":" + std::to_string(tally.entries) +
               ",\"old_bytes\":" + std::to_string(tally.oldBytes) + ",\"new_bytes\":" + std::to_string(tally.newBytes) +
               "}";
    }

    std::string StatJson() const
    {
        return "{" + TallyJson("changed", diff_.changed) + "," + TallyJson("added", diff_.added) + "," +
               TallyJson("removed", diff_.removed) + "," + TallyJson("renamed", diff_.renamed) + "," +
               TallyJson("unchanged", diff_.unchanged) + "}";
    }

    // Writes the prefix's index, size and xxh128 keys. Digests are looked up by entry index, so
    // each digest list must cover its whole archive.
    void AppendSide(const char* prefix, const TXArc& archive, const std::vector<ContentDigest>& digests,
                    std::int32_t index)
    {
        const auto i = static_cast<std::size_t>(index);
        const std::string key = std::string(",\"") + prefix;
        text_ += key + "index\":" + std::to_string(index);
        text_ += key + "size\":" + std::to_string(archive.Entries[i].Size);
        text_ += key + "xxh128\":\"" + digests[i].Hex() + '"';
    }

    void AppendPictureSide(const char* prefix, const DrawnSide& side)
    {
        const std::string key = std::string(",\"") + prefix;
        if (!side.problem.empty()) {
            text_ += ',';
            // A problem text goes through AppendJsonText to be escaped; widths and heights are
            // numbers written directly.
            AppendJsonText(text_, (std::string(prefix) + "problem").c_str(), side.problem);
            return;
        }
        text_ += key + "width\":" + std::to_string(side.width) + key + "height\":" + std::to_string(side.height);
    }

    void AppendJsonObject(const EntryDifference& d)
    {
        text_ += "\"status\":\"";
        text_ += NamesOf(d.status).word;
        text_ += "\",";
        AppendJsonText(text_, "name", d.newIndex >= 0 ? NewName(d) : OldName(d));
        if (d.status == DiffStatus::Renamed) {
            text_ += ',';
            AppendJsonText(text_, "old_name", OldName(d));
        }
        if (d.oldIndex >= 0)
            AppendSide("old_", before_, diff_.oldDigests, d.oldIndex);
        if (d.newIndex >= 0)
            AppendSide("new_", after_, diff_.newDigests, d.newIndex);
        if (!d.picture)
            return;
        // same_size is true exactly when pixel counts are present.
        text_ += ",\"picture\":{\"same_size\":";
        text_ += d.picture->pixels ? "true" : "false";
        AppendPictureSide("old_", d.picture->before);
        AppendPictureSide("new_", d.picture->after);
        if (d.picture->pixels)
            text_ += ",\"differing_pixels\":" + std::to_string(d.picture->pixels->pixels) +
                     ",\"largest_channel_difference\":" + std::to_string(d.picture->pixels->largest);
        text_ += '}';
    }

    const TXArc& before_;
    const TXArc& after_;
    const ArchiveDifferences& diff_;
    std::string text_;
};

int RunDiff(const DiffCommandOptions& options, const GlobalOptions& global)
{
    // Unlike convert, which asks on the terminal, diff runs with ConfirmPolicy::AlwaysNo.
    const CommandEvents events(global.logEvents, ConfirmPolicy::AlwaysNo);
    const std::optional<std::pair<TXArc, TXArc>> catalogues = ReadBothCatalogues(options.oldPath, options.newPath);
    if (!catalogues)
        return kTrouble;
    const auto& [before, after] = *catalogues;
    const Result<ArchiveDifferences> diff =
        DiffArchives({before, options.oldPath, ArchiveShownAs(options.oldPath)},
                     {after, options.newPath, ArchiveShownAs(options.newPath)}, {BatchThreads(), options.pictures});
    // A failed comparison is reported and exits 2, just like an unreadable archive.
    if (!diff) {
        ReportError(diff.Reason());
        return kTrouble;
    }
    DiffOutput out(before, after, *diff);
    if (options.json)
        out.Json(options.stat);
    else
        out.Lines(options.stat);
    // The status depends only on the comparison, even when writing to stdout failed partway.
    return diff->Same() ? kSame : kDifferent;
}

}  // namespace

CommandRunner AddDiffCommand(CLI::App& app, const GlobalOptions& global)
{
    auto options = std::make_shared<DiffCommandOptions>();
    auto* command = app.add_subcommand(
        "diff", "What changed from OLD to NEW by the entries' bytes: 'M NAME' changed, 'A NAME' added, 'D NAME' "
                "removed, 'R OLD -> NEW' renamed (exit 0 when the same, 1 when they differ, 2 on trouble)");
    // "old" and "new" are the positional names that shell completion sees; both archives are
    // opened only for reading.
    AddArchiveOption(*command, options->oldPath, ArchiveUse::Read, "old", "The archive compared from");
    AddArchiveOption(*command, options->newPath, ArchiveUse::Read, "new", "The archive compared to");
    command->add_flag("--json", options->json,
                      "One JSON object: {differences: [{status, name (or name_base64), old_name, old_/new_ index, "
                      "size, xxh128, picture}], stat}");
    command->add_flag("--stat", options->stat, "Also the number of entries and their bytes of each kind of change");
    command->add_flag("--pictures", options->pictures,
                      "For changed .xmg and .tm pictures: both sizes, the pixels that differ and the largest channel "
                      "difference");
    return [options, &global] { return RunDiff(*options, global); };
}

}  // namespace morvek::cli
