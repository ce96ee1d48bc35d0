/*
 * Adds the "check" command, which tests archives without writing anything. For each archive it
 * loads the catalogue, checks that each entry not excluded lies inside the file, and decodes each
 * entry whose kind is not Other as its preview would. ProblemRecorder turns the readers' notices
 * into problems tagged with the entry then being checked, so a verdict is one list in entry order.
 * RunCheck prints each verdict as lines or as one JSON array and returns 1 if any archive has a
 * problem.
 */
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ArchiveInput.h"
#include "Commands.h"
#include "EntrySelection.h"
#include "JsonText.h"
#include "Progress.h"
#include "StandardOutput.h"
#include "TerminalText.h"
#include "_MyFunc/Errors.h"
#include "_MyFunc/UserEvents.h"
#include "formats/DecodeEntry.h"
#include "formats/xarc/Extract.h"

namespace morvek::cli {

namespace {

struct CheckOptions {
    std::vector<std::string> archivePaths;
    std::vector<std::string> excluded;
    bool json = false;
};

struct Problem {
    std::optional<std::int32_t> index;  // none: about the archive as a whole
    std::string text;
};

// `entries` counts the entries not excluded; `decoded` counts those handed to decoding, including
// any whose decoding threw.
struct ArchiveVerdict {
    std::optional<TXArc> archive;  // none when its catalogue cannot be read
    std::int32_t entries = 0;
    std::int32_t decoded = 0;
    std::vector<Problem> problems;
};

// What the readers tell while an archive is checked becomes its problems,
// each about the entry being checked; their beeps say nothing more.
class ProblemRecorder {
public:
    // Holds a reference, so the verdict must outlive the recorder.
    explicit ProblemRecorder(ArchiveVerdict& verdict) : verdict_(verdict) {}
    void About(std::optional<std::int32_t> index) { index_ = index; }
    void Add(const std::string& text) { verdict_.problems.push_back({index_, text}); }
    void Add(const Notices& told)
    {
        // The first callback, for the beeps, does nothing; each text notice becomes one problem,
        // as ShownText gives it.
        told.ForEach([] {}, [this](const std::string& text) { Add(std::string(ShownText(text))); });
    }

private:
    ArchiveVerdict& verdict_;
    std::optional<std::int32_t> index_;
};

// Where the data may begin at the earliest: the header, then the names block, then one byte and
// kXArcRecordIntegerBytes per entry. With 3 entries and 40 name bytes that is kXArcHeaderBytes +
// 40 + 3 × (1 + kXArcRecordIntegerBytes).
std::int64_t CatalogueEnd(const TXArc& archive)
{
    return kXArcHeaderBytes + static_cast<std::int64_t>(archive.Names.size()) +
           static_cast<std::int64_t>(archive.Entries.size()) * (1 + kXArcRecordIntegerBytes);
}

// Why the entry's data cannot all lie in the file, if they cannot.
std::optional<std::string> PlacementProblem(const TXArc& archive, std::size_t index, std::int64_t archiveSize)
{
    const TXArcFileHeader& entry = archive.Entries[index];
    // Tested first, so the end below is never worked out from a negative size.
    if (entry.Size < 0)
        return "negative size " + std::to_string(entry.Size);
    if (index >= archive.FirstOverflowingStart)
        return "its data would begin beyond the 2 GiB an archive can address";
    // Added in 64 bits, so a start near 2^31 plus a large size cannot wrap around.
    const std::int64_t end = std::int64_t{entry.Start} + entry.Size;
    // When the size could not be read it is 0 here, and every entry with data is then reported as
    // running past the end.
    if (entry.Start < 0 || end > archiveSize)
        return "its data (bytes " + std::to_string(entry.Start) + " to " + std::to_string(end) +
               ") run past the end of the archive (" + std::to_string(archiveSize) + " bytes)";
    return std::nullopt;
}

// Reads the entry as its preview does and draws every picture it holds;
// what the readers tell goes to the recorder.
void DecodeEverything(const std::string& archivePath, const TXArc& archive, std::int32_t index, EntryKind kind,
                      ProblemRecorder& recorder)
{
    TMemoryStream bytes;
    Notices told;
    const bool read = ExtractForPreview(archivePath, index, archive, bytes, told);
    recorder.Add(told);
    // The readers' notices are kept even when the copy failed; there is then nothing to decode.
    if (!read)
        return;
    const Notices left =
        ForEachPictureOfEntry(kind, bytes.Remaining(), true, [&](std::int32_t number, EntryPicture&& picture) {
            recorder.Add(picture.notices);
            // A picture's own notices are always kept; a line of its own is added only when it has
            // no bitmap and a problem text.
            if (!picture.bitmap && !picture.problem.empty())
                recorder.Add("picture " + std::to_string(number) + ": " + picture.problem);
            return true;
        });
    // Notices the walk gave outside any one picture.
    recorder.Add(left);
}

ArchiveVerdict CheckArchive(const std::string& archivePath, const std::vector<std::string>& excluded)
{
    ArchiveVerdict verdict;
    ProblemRecorder recorder(verdict);
    LoadedCatalogue loaded = LoadCatalogue(archivePath);
    recorder.Add(loaded.notices);
    Result<TXArc>& catalogue = loaded.catalogue;
    if (!catalogue) {
        recorder.Add(catalogue.Reason());
        return verdict;
    }
    // The verdict keeps the catalogue, so reports can still name entries by index after this
    // returns.
    const TXArc& archive = verdict.archive.emplace(std::move(*catalogue));
    struct stat info {};
    const std::int64_t archiveSize = ::stat(archivePath.c_str(), &info) == 0 ? info.st_size : 0;
    // Only tested when there are entries to place.
    if (archive.Count() > 0 && archive.BaseOffset < CatalogueEnd(archive))
        recorder.Add("the data begin at byte " + std::to_string(archive.BaseOffset) +
                     ", inside the catalogue, which ends at byte " + std::to_string(CatalogueEnd(archive)));

    Progress progress(archive.Count(), true);
    for (std::int32_t index = 0; index < archive.Count(); ++index) {
        const auto at = static_cast<std::size_t>(index);
        const std::string_view name = archive.FileName(at);
        // Excluded entries are neither counted nor added to the progress.
        if (IsExcluded(excluded, name))
            continue;
        ++verdict.entries;
        recorder.About(index);
        const std::optional<std::string> misplaced = PlacementProblem(archive, at, archiveSize);
        const EntryKind kind = KindOfEntry(name);
        // A misplaced entry is not decoded, since reading it would run past the file.
        if (misplaced) {
            recorder.Add(*misplaced);
        } else if (kind != EntryKind::Other) {
            // A decoder that throws costs only this entry: its reason becomes a problem and the
            // loop goes on.
            try {
                DecodeEverything(archivePath, archive, index, kind, recorder);
            } catch (const std::exception& error) {
                recorder.Add(ErrorReportText(error));
            }
            ++verdict.decoded;
        }
        // Cleared, so nothing after the entry is tagged with it.
        recorder.About(std::nullopt);
        progress.Advance(archive.Entries[at].Size);
    }
    return verdict;
}

// Counts runs of problems with the same entry index; the recorder adds an entry's problems one
// after the other, so each entry counts once. Archive-wide problems count for none: indices [none,
// 2, 2, 7] give 2.
std::int32_t DamagedEntries(const ArchiveVerdict& verdict)
{
    std::int32_t damaged = 0;
    std::optional<std::int32_t> last;
    for (const Problem& problem : verdict.problems) {
        if (problem.index && problem.index != last)
            ++damaged;
        last = problem.index;
    }
    return damaged;
}

// "ARCHIVE: ENTRY: PROBLEM" lines, then "ARCHIVE: N entries checked, ...".
std::string AsLines(const std::string& archivePath, const ArchiveVerdict& verdict)
{
    const std::optional<TXArc>& archive = verdict.archive;
    std::string out;
    // Control bytes in paths, names and texts are written as escapes, never raw to the terminal.
    const std::string prefix = EscapeControlBytes(archivePath) + ": ";
    for (const Problem& problem : verdict.problems) {
        out += prefix;
        if (problem.index && archive)
            out += EscapeControlBytes(archive->FileName(static_cast<std::size_t>(*problem.index))) + ": ";
        out += EscapeControlBytes(problem.text) + '\n';
    }
    out += prefix + std::to_string(verdict.entries) + " entries checked, " + std::to_string(verdict.decoded) +
           " decoded, " + std::to_string(DamagedEntries(verdict)) + " damaged" +
           (verdict.problems.empty() ? ": sound\n" : "\n");
    return out;
}

std::string AsJson(const std::string& archivePath, const ArchiveVerdict& verdict)
{
    const std::optional<TXArc>& archive = verdict.archive;
    std::string out = "{";
    AppendJsonText(out, "archive", archivePath);
    out += ",\"entries\":" + std::to_string(verdict.entries) + ",\"decoded\":" + std::to_string(verdict.decoded) +
           ",\"damaged\":" + std::to_string(DamagedEntries(verdict)) + ",\"problems\":[";
    for (std::size_t i = 0; i < verdict.problems.size(); ++i) {
        const Problem& problem = verdict.problems[i];
        out += i == 0 ? "\n{\"index\":" : ",\n{\"index\":";
        // The index is null for an archive-wide problem and whenever there is no catalogue to name
        // the entry by.
        if (problem.index && archive) {
            out += std::to_string(*problem.index) + ',';
            AppendJsonText(out, "name", archive->FileName(static_cast<std::size_t>(*problem.index)));
        } else {
            out += "null";
        }
        out += ',';
        AppendJsonText(out, "problem", problem.text);
        out += '}';
    }
    return out + "]}";
}

int RunCheck(const CheckOptions& options)
{
    bool allSound = true;
    // One array holds all archives: opened here, objects separated by ",\n", closed after the
    // loop.
    if (options.json)
        WriteOut("[");
    for (std::size_t i = 0; i < options.archivePaths.size(); ++i) {
        const std::string& path = options.archivePaths[i];
        const ArchiveVerdict verdict = CheckArchive(path, options.excluded);
        // Every archive is checked even after one has failed.
        allSound = allSound && verdict.problems.empty();
        if (options.json)
            WriteOut((i == 0 ? "\n" : ",\n") + AsJson(ArchiveShownAs(path), verdict));
        else
            WriteOut(AsLines(ArchiveShownAs(path), verdict));
    }
    if (options.json)
        WriteOut("\n]\n");
    return allSound ? 0 : 1;
}

}  // namespace

CommandRunner AddCheckCommand(CLI::App& app, const GlobalOptions&)
{
    auto options = std::make_shared<CheckOptions>();
    auto* command = app.add_subcommand(
        "check", "Test archives without writing anything: every entry inside the file, every .xmg, .tm, .cir decoded");
    AddArchivesOption(*command, options->archivePaths);
    command->add_flag("--json", options->json,
                      "One JSON array of {archive, entries, decoded, damaged, problems: [{index, name, problem}]}");
    AddExcludeOption(*command, options->excluded);
    return [options] { return RunCheck(*options); };
}

}  // namespace morvek::cli
