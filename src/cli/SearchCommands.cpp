// morvek find and morvek grep: entries found by name or by content across
// archives and folders of archives, read straight from the archives. Exit
// status as grep's: 0 when something was found, 1 when nothing was, 2 when
// nothing was and an archive could not be read (every such archive is
// reported on stderr either way).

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
#include "_MyFunc/Streams.h"
#include "browse/ArchiveFolder.h"
#include "browse/ContentSearch.h"
#include "browse/NamePattern.h"

namespace morvek::cli {

namespace {

constexpr int kFound = 0;
constexpr int kNothingFound = 1;
constexpr int kTrouble = 2;

constexpr std::size_t kFlushAt = std::size_t{64} << 10;
// A content search job: entries of about this many bytes, so that one big
// archive keeps every thread busy too.
constexpr std::uint64_t kJobBytes = std::uint64_t{16} << 20;
constexpr std::size_t kJobEntries = 65536;
// Output waiting to be written while workers go ahead.
constexpr std::size_t kBytesAhead = std::size_t{8} << 20;

// What a search prints, as `list` prints names: tab-separated fields with
// control bytes escaped, or JSON objects in one array.
class MatchOutput {
public:
    explicit MatchOutput(bool json) : json_(json) { text_ = json ? "[" : ""; }

    bool AnyFound() const { return any_; }

    // A row of entry `index` of the archive shown as `archive`, with the
    // offset of a match in it when there is one.
    void Row(std::string_view archive, const TXArc& catalogue, std::size_t index,
             std::optional<std::uint64_t> offset = std::nullopt)
    {
        const std::string_view name = catalogue.FileName(index);
        if (json_) {
            text_ += any_ ? ",\n{" : "\n{";
            AppendJsonText(text_, "archive", archive);
            text_ += ',';
            AppendJsonText(text_, "name", name);
            text_ +=
                ",\"index\":" + std::to_string(index) + ",\"size\":" + std::to_string(catalogue.Entries[index].Size);
            if (offset)
                text_ += ",\"offset\":" + std::to_string(*offset);
            text_ += '}';
        } else {
            text_ += EscapeControlBytes(archive);
            text_ += '\t';
            text_ += EscapeControlBytes(name);
            if (offset)
                text_ += '\t' + std::to_string(*offset);
            text_ += '\n';
        }
        any_ = true;
        if (text_.size() >= kFlushAt)
            Flush();
    }

    void Finish()
    {
        if (json_)
            text_ += any_ ? "\n]\n" : "]\n";
        Flush();
    }

private:
    void Flush()
    {
        WriteOut(text_);
        text_.clear();
    }

    bool json_;
    bool any_ = false;
    std::string text_;
};

// The archives named: each PATH that is a folder stands for every archive
// below it, in the order of their paths inside it. Problems of the walk
// are reported and make `trouble` true.
std::vector<FoundArchive> ArchivesNamed(const std::vector<std::string>& paths, bool& trouble)
{
    std::vector<FoundArchive> archives;
    for (const std::string& path : paths) {
        if (!IsFolder(path)) {
            archives.push_back({ArchiveShownAs(path), path});
            continue;
        }
        ArchiveFolderScan scan = FindArchives(path);
        for (const FolderProblem& problem : scan.problems) {
            ReportError("'" + (problem.relativePath.empty() ? path : path + "/" + problem.relativePath) +
                        "': " + problem.reason);
            trouble = true;
        }
        for (FoundArchive& found : scan.archives)
            archives.push_back({found.path, std::move(found.path)});
    }
    return archives;
}

// The catalogues of the archives named. One that cannot be read, or whose
// catalogue is damaged, is reported and makes `trouble` true.
std::vector<LoadedArchive> ReadArchivesNamed(const std::vector<std::string>& paths, bool& trouble)
{
    std::vector<LoadedArchive> loaded = LoadArchives(ArchivesNamed(paths, trouble), BatchThreads());
    for (const LoadedArchive& archive : loaded) {
        // A damaged catalogue may leave out the very entries looked for. Its
        // messages are told as lines of trouble, which decide the exit
        // status as grep's do (not as messages, which would make it 1).
        archive.notices.ForEach([] {},
                                [&](const std::string& text) {
                                    ReportError("'" + archive.where.relativePath + "': " + text);
                                    trouble = true;
                                });
        if (!archive.catalogue) {
            ReportError("'" + archive.where.relativePath + "': " + archive.problem);
            trouble = true;
        }
    }
    return loaded;
}

int ExitStatus(bool found, bool trouble)
{
    return found ? kFound : trouble ? kTrouble : kNothingFound;
}

// --- find ----------------------------------------------------------------------

struct FindOptions {
    std::string pattern;
    bool json = false;
    std::vector<std::string> paths;
};

int RunFind(const FindOptions& options, const GlobalOptions& global)
{
    const CommandEvents events(global.logEvents, ConfirmPolicy::AlwaysNo);
    bool trouble = false;
    const std::vector<LoadedArchive> archives = ReadArchivesNamed(options.paths, trouble);
    const std::vector<std::vector<std::uint8_t>> marks =
        MarkMatchesInEach(NamePattern(options.pattern), archives, BatchThreads());
    MatchOutput out(options.json);
    for (std::size_t a = 0; a < archives.size(); ++a) {
        if (!archives[a].catalogue)
            continue;
        const TXArc& catalogue = *archives[a].catalogue;
        for (std::size_t i = 0; i < catalogue.Entries.size() && !StandardOutputFailed(); ++i)
            if (marks[a][i])
                out.Row(archives[a].where.relativePath, catalogue, i);
    }
    out.Finish();
    return ExitStatus(out.AnyFound(), trouble);
}

// --- grep ----------------------------------------------------------------------

struct GrepOptions {
    std::string text;
    bool ignoreCase = false;
    bool namesOnly = false;
    bool utf16 = false;
    bool json = false;
    std::vector<std::string> paths;
};

// Entries `first` to `end` of one archive, searched as one job.
struct SearchSpan {
    std::size_t archive;
    std::size_t first;
    std::size_t end;
};

// What a job hands over: matches found, or the reason it stopped.
struct SpanStep {
    std::vector<ContentMatch> matches;
    std::string problem;
};

std::vector<SearchSpan> SpansOf(const std::vector<LoadedArchive>& archives)
{
    std::vector<SearchSpan> spans;
    for (std::size_t a = 0; a < archives.size(); ++a) {
        if (!archives[a].catalogue)
            continue;
        const TXArc& catalogue = *archives[a].catalogue;
        std::size_t first = 0;
        std::uint64_t bytes = 0;
        for (std::size_t i = 0; i < catalogue.Entries.size(); ++i) {
            bytes += static_cast<std::uint64_t>(std::max(catalogue.Entries[i].Size, 0));
            if (bytes >= kJobBytes || i + 1 - first >= kJobEntries) {
                spans.push_back({a, first, i + 1});
                first = i + 1;
                bytes = 0;
            }
        }
        if (first < catalogue.Entries.size())
            spans.push_back({a, first, catalogue.Entries.size()});
    }
    return spans;
}

int RunGrep(const GrepOptions& options, const GlobalOptions& global)
{
    const CommandEvents events(global.logEvents, ConfirmPolicy::AlwaysNo);
    if (options.text.empty()) {
        ReportError("the text to look for is empty");
        return kTrouble;
    }
    bool trouble = false;
    const std::vector<LoadedArchive> archives = ReadArchivesNamed(options.paths, trouble);
    std::vector<std::vector<std::uint64_t>> starts(archives.size());
    for (std::size_t a = 0; a < archives.size(); ++a)
        if (archives[a].catalogue)
            starts[a] = EntryStarts(*archives[a].catalogue);
    const ContentPattern pattern({options.text, !options.ignoreCase, options.utf16});
    const std::vector<SearchSpan> spans = SpansOf(archives);

    constexpr std::size_t kMatchesAStep = 4096;
    OrderedPool<SpanStep> pool(
        spans.size(), BatchThreads(),
        [&](std::size_t job, const OrderedPool<SpanStep>::Emit& emit) {
            const SearchSpan& span = spans[job];
            const LoadedArchive& archive = archives[span.archive];
            SpanStep step;
            bool taken = true;
            const Result<void> searched =
                SearchEntries(archive.where.path, *archive.catalogue, starts[span.archive], span.first, span.end,
                              pattern, options.namesOnly, [&](const ContentMatch& match) {
                                  step.matches.push_back(match);
                                  if (step.matches.size() >= kMatchesAStep)
                                      taken = emit(std::exchange(step, {}));
                                  return taken;
                              });
            step.problem = searched.Reason();
            if (taken)
                emit(std::move(step));
        },
        [](const SpanStep& step) { return step.matches.size() * sizeof(ContentMatch) + step.problem.size(); },
        kBytesAhead);

    MatchOutput out(options.json);
    std::vector<bool> reported(archives.size(), false);
    for (const SearchSpan& span : spans) {
        const LoadedArchive& archive = archives[span.archive];
        pool.TakeNextJob([&](SpanStep& step) {
            for (const ContentMatch& match : step.matches)
                out.Row(archive.where.relativePath, *archive.catalogue, match.entry,
                        options.namesOnly ? std::nullopt : std::optional(match.offset));
            if (!step.problem.empty() && !reported[span.archive]) {
                ReportError("'" + archive.where.relativePath + "': " + step.problem);
                reported[span.archive] = true;
                trouble = true;
            }
            return !StandardOutputFailed();
        });
    }
    out.Finish();
    return ExitStatus(out.AnyFound(), trouble);
}

}  // namespace

CommandRunner AddFindCommand(CLI::App& app, const GlobalOptions& global)
{
    auto options = std::make_shared<FindOptions>();
    auto* command = app.add_subcommand(
        "find", "Entries by name across archives and folders of archives: ARCHIVE<TAB>ENTRY per entry (exit 1 when "
                "none is found, 2 when none is and an archive could not be read)");
    command
        ->add_option("--name", options->pattern,
                     "Only names holding PATTERN (letters of either case; * any run of bytes, ? any byte)")
        ->type_name("PATTERN");
    command->add_flag("--json", options->json, "One JSON array of {archive, name (or name_base64), index, size}");
    command->add_option("paths", options->paths, "Archives, and folders searched for archives")
        ->type_name("PATH")
        ->required();
    return [options, &global] { return RunFind(*options, global); };
}

CommandRunner AddGrepCommand(CLI::App& app, const GlobalOptions& global)
{
    auto options = std::make_shared<GrepOptions>();
    auto* command = app.add_subcommand(
        "grep", "Entries holding TEXT across archives and folders of archives: ARCHIVE<TAB>ENTRY<TAB>OFFSET per match "
                "(exit 1 when none is found, 2 when none is and an archive could not be read)");
    command->add_flag("-i,--ignore-case", options->ignoreCase, "ASCII letters match either case");
    command->add_flag("-l,--files-with-matches", options->namesOnly, "Each entry that holds TEXT once, without offset");
    command->add_flag("--utf16", options->utf16, "Also find TEXT written in UTF-16LE");
    command->add_flag("--json", options->json,
                      "One JSON array of {archive, name (or name_base64), index, size, offset}");
    command->add_option("text", options->text, "The text to find (UTF-8)")->type_name("TEXT")->required();
    command->add_option("paths", options->paths, "Archives, and folders searched for archives")
        ->type_name("PATH")
        ->required();
    return [options, &global] { return RunGrep(*options, global); };
}

}  // namespace morvek::cli
