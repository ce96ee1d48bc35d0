/*
 * Compares two archives entry by entry and reports which entries are unchanged, changed, renamed,
 * removed or added. DiffArchives runs the steps in a fixed order: it opens and checks both
 * archives, hashes every entry's bytes in parallel jobs, and pairs entries by name, treating '/'
 * and '\' as the same. It then classifies each pair or leftover entry by size and digest. When
 * asked, it also decodes changed picture entries on both sides and compares their pixels. OpenSide
 * borrows its DiffSide by pointer, so the DiffSide must outlive every use of it.
 */
#include "ArchiveDiff.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <span>
#include <unordered_map>
#include <utility>

#include "ContentSearch.h"
#include "InParallel.h"
#include "_MyFunc/ReadFully.h"
#include "_MyFunc/SafeFiles.h"
#include "formats/DecodeEntry.h"

namespace morvek {

namespace {

// A hash job: entries of about this many bytes, so that one big archive
// keeps every thread busy, and few enough that a million small entries are
// not a million jobs.
constexpr std::uint64_t kJobBytes = std::uint64_t{16} << 20;
// Cap on entries per job, so that many tiny entries still split into jobs even when their bytes
// never reach kJobBytes.
constexpr std::size_t kJobEntries = 65536;
// Read at a time: large enough that reads cost little beside hashing, small
// enough that the block is still in the processor's cache when hashed.
constexpr std::size_t kBlockBytes = std::size_t{256} << 10;

// Wraps the text in single quotes for messages; quotes inside the text are not escaped.
std::string Quoted(std::string_view text)
{
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    quoted += text;
    quoted += '\'';
    return quoted;
}

// One archive as the comparison reads it.
struct OpenSide {
    // Borrowed from the caller; it names the archive in problems and gives access to its
    // catalogue.
    const DiffSide* side = nullptr;
    FileHandle file;
    std::vector<ByteRange> ranges;  // per entry
};

// The checks for a negative offset and negative sizes run before any cast to unsigned, because a
// negative Size cast to uint64 would wrap to a huge range.
Result<void> Open(const DiffSide& side, OpenSide& open)
{
    open.side = &side;
    const TXArc& catalogue = side.catalogue;
    if (catalogue.BaseOffset < 0)
        return Problem(Quoted(side.shownAs) + ": its entries' data start at a negative offset");
    for (std::size_t i = 0; i < catalogue.Entries.size(); ++i)
        if (catalogue.Entries[i].Size < 0)
            return Problem(Quoted(side.shownAs) + ": entry " + Quoted(catalogue.FileName(i)) + " has a negative size");
    open.file = FileHandle(::open(side.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!open.file.IsOpen())
        return Problem(Quoted(side.shownAs) + ": " + std::strerror(errno));
    // The ranges below come from the catalogue, so a file that changed since the catalogue was
    // read would be hashed at the wrong offsets.
    if (StateOfArchive(open.file.Fd(), catalogue) == ArchiveState::Changed)
        return Problem(Quoted(side.shownAs) + ": it changed on disk after its catalogue was read");
    const std::vector<std::uint64_t> starts = EntryStarts(catalogue);
    open.ranges.reserve(starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i)
        open.ranges.push_back({starts[i], static_cast<std::uint64_t>(catalogue.Entries[i].Size)});
    return {};
}

// A half-open run [first, end) of entries on one side, hashed by one task.
struct HashJob {
    std::size_t side;  // 0 old, 1 new
    std::size_t first;
    std::size_t end;
};

// Cuts a job when its bytes reach kJobBytes or its entry count reaches kJobEntries. Example: sizes
// 10 MiB, 10 MiB, 1 MiB give jobs [0,2) and [2,3). An entry larger than kJobBytes ends its job on
// its own. No ranges means no jobs.
void AddHashJobs(const std::vector<ByteRange>& ranges, std::size_t side, std::vector<HashJob>& jobs)
{
    std::size_t first = 0;
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        bytes += ranges[i].size;
        if (bytes >= kJobBytes || i + 1 - first >= kJobEntries) {
            jobs.push_back({side, first, i + 1});
            first = i + 1;
            bytes = 0;
        }
    }
    if (first < ranges.size())
        jobs.push_back({side, first, ranges.size()});
}

// Every entry of both archives hashed into `digests`; the first problem in
// the order of the archives and their entries, whichever thread met it.
Result<void> HashEntries(const OpenSide (&sides)[2], std::vector<ContentDigest> (&digests)[2], unsigned threads)
{
    std::vector<HashJob> jobs;
    for (std::size_t s = 0; s < 2; ++s) {
        digests[s].resize(sides[s].ranges.size());
        AddHashJobs(sides[s].ranges, s, jobs);
    }
    // One slot per job, so threads write without locking. Old-side jobs come first and each side's
    // jobs follow entry order, so the first non-empty slot is the earliest failing entry.
    std::vector<std::string> problems(jobs.size());
    InParallel(jobs.size(), threads, [&](std::size_t j) {
        // One block per thread, kept from job to job.
        thread_local std::vector<std::uint8_t> buffer(kBlockBytes);
        const HashJob& job = jobs[j];
        const OpenSide& open = sides[job.side];
        const std::size_t count = job.end - job.first;
        std::size_t hashed = 0;
        const Result<void> done =
            HashFileRanges(open.file.Fd(), std::span(open.ranges).subspan(job.first, count),
                           std::span(digests[job.side]).subspan(job.first, count), buffer, hashed);
        if (done.Failed()) {
            // hashed is used as the offset of the failing entry within the job, so job.first +
            // hashed names that entry.
            const std::string_view name = open.side->catalogue.FileName(job.first + hashed);
            problems[j] = Quoted(open.side->shownAs) + ": entry " + Quoted(name) + " cannot be read: " + done.Reason();
        }
    });
    for (const std::string& problem : problems)
        if (!problem.empty())
            return Problem(problem);
    return {};
}

// --- pairing -------------------------------------------------------------------

struct Pairing {
    // Indices into the old and new catalogues.
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;  // old, new
    std::vector<std::int32_t> removed;                         // old, in catalogue order
    std::vector<std::int32_t> added;                           // new, in catalogue order
};

// Maps '/' to '\' so both separators compare equal. Every other byte is unchanged, so pairing
// stays case-sensitive.
char PairingByte(char c)
{
    return c == '/' ? '\\' : c;
}

// Names compared and hashed as PairingKey gives them, without making the
// keys: a catalogue of a million names would otherwise cost a million
// strings.
struct PairingHash {
    std::size_t operator()(std::string_view name) const
    {
        // Hashes each byte after PairingByte, so names that PairingEqual treats as equal always
        // get the same hash.
        std::uint64_t hash = 14695981039346656037ULL;
        for (const char c : name)
            hash = (hash ^ static_cast<unsigned char>(PairingByte(c))) * 1099511628211ULL;
        return static_cast<std::size_t>(hash);
    }
};

struct PairingEqual {
    bool operator()(std::string_view a, std::string_view b) const
    {
        // Lengths must match because PairingByte maps byte to byte.
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return PairingByte(x) == PairingByte(y); });
    }
};

// For example, take the old names a, b, a at 2, 3, 4 after the common prefix, and the new names a,
// a, a. The new names take old 2, then 4, and the third a is added. Old 3 (b) is removed.
Pairing PairByName(const TXArc& before, const TXArc& after)
{
    Pairing pairing;
    // Where both catalogues list the same names in the same order (most of
    // an archive that was changed in a few places), the n-th entry of a
    // name is the n-th of it on both sides: those pair by position.
    std::int32_t common = 0;
    // Pairs by position while both catalogues list the same name at the same index; this stops at
    // the first difference.
    while (common < before.Count() && common < after.Count() &&
           PairingEqual{}(before.FileName(static_cast<std::size_t>(common)),
                          after.FileName(static_cast<std::size_t>(common)))) {
        pairing.pairs.emplace_back(common, common);
        ++common;
    }
    // The rest: per name, the first old entry of that name not paired yet,
    // and from each old entry the next one of its name.
    std::unordered_map<std::string_view, std::int32_t, PairingHash, PairingEqual> firstOld;
    std::vector<std::int32_t> nextOld(before.Entries.size(), -1);
    firstOld.reserve(static_cast<std::size_t>(before.Count() - common));
    // Walks backwards so each name's map value ends at its earliest index, and nextOld chains each
    // index to the next one of the same name.
    for (std::int32_t i = before.Count() - 1; i >= common; --i) {
        const auto [at, inserted] = firstOld.try_emplace(before.FileName(static_cast<std::size_t>(i)), i);
        if (!inserted) {
            nextOld[static_cast<std::size_t>(i)] = at->second;
            at->second = i;
        }
    }
    std::vector<bool> oldPaired(before.Entries.size(), false);
    for (std::int32_t i = common; i < after.Count(); ++i) {
        const auto found = firstOld.find(after.FileName(static_cast<std::size_t>(i)));
        // A value of -1 means every old entry of this name is already paired.
        if (found == firstOld.end() || found->second < 0) {
            pairing.added.push_back(i);
            continue;
        }
        const std::int32_t old = found->second;
        found->second = nextOld[static_cast<std::size_t>(old)];
        oldPaired[static_cast<std::size_t>(old)] = true;
        pairing.pairs.emplace_back(old, i);
    }
    // Old entries that were never taken are the removed ones, kept in catalogue order.
    for (std::int32_t i = common; i < before.Count(); ++i)
        if (!oldPaired[static_cast<std::size_t>(i)])
            pairing.removed.push_back(i);
    return pairing;
}

// Content counts as the same only when both size and digest match.
struct Content {
    std::int32_t size;
    ContentDigest digest;
    bool operator==(const Content&) const = default;
};

struct ContentKeyHash {
    std::size_t operator()(const Content& content) const
    {
        // Uses only the digest's low word mixed with the size. Collisions are settled by
        // operator==.
        return static_cast<std::size_t>(content.digest.low ^ static_cast<std::uint64_t>(content.size));
    }
};

// Open has already rejected negative sizes, so this cast cannot wrap.
std::uint64_t SizeOf(const TXArc& archive, std::int32_t index)
{
    return static_cast<std::uint64_t>(archive.Entries[static_cast<std::size_t>(index)].Size);
}

void Count(DiffTally& tally, std::uint64_t oldBytes, std::uint64_t newBytes)
{
    ++tally.entries;
    tally.oldBytes += oldBytes;
    tally.newBytes += newBytes;
}

// The differences in the order they are listed, and the tallies.
void Classify(const TXArc& before, const TXArc& after, ArchiveDifferences& result)
{
    // Reads result.oldDigests and result.newDigests, so the caller must fill them first.
    const Pairing pairing = PairByName(before, after);
    const auto contentOf = [](const TXArc& archive, const std::vector<ContentDigest>& digests, std::int32_t i) {
        return Content{archive.Entries[static_cast<std::size_t>(i)].Size, digests[static_cast<std::size_t>(i)]};
    };
    std::vector<EntryDifference> found;
    for (const auto& [old, now] : pairing.pairs) {
        // A name-paired entry whose size or digest differs is Changed. An equal one is only
        // tallied and not listed.
        if (contentOf(before, result.oldDigests, old) == contentOf(after, result.newDigests, now)) {
            Count(result.unchanged, SizeOf(before, old), SizeOf(after, now));
        } else {
            Count(result.changed, SizeOf(before, old), SizeOf(after, now));
            found.push_back({DiffStatus::Changed, old, now, std::nullopt});
        }
    }
    // Added entries by content, each taken by the first removed entry of
    // that content, in catalogue order.
    std::unordered_map<Content, std::deque<std::int32_t>, ContentKeyHash> addedByContent;
    // Each deque holds added entries in catalogue order, so the earliest removed entry of a
    // content takes the earliest added entry of the same content. Two removed copies and one added
    // copy give one Renamed and one Removed.
    for (const std::int32_t now : pairing.added)
        addedByContent[contentOf(after, result.newDigests, now)].push_back(now);
    std::vector<bool> renamedTo(after.Entries.size(), false);
    for (const std::int32_t old : pairing.removed) {
        const auto same = addedByContent.find(contentOf(before, result.oldDigests, old));
        // An empty deque means earlier removed entries took every added entry of this content.
        if (same == addedByContent.end() || same->second.empty()) {
            Count(result.removed, SizeOf(before, old), 0);
            found.push_back({DiffStatus::Removed, old, -1, std::nullopt});
            continue;
        }
        const std::int32_t now = same->second.front();
        same->second.pop_front();
        renamedTo[static_cast<std::size_t>(now)] = true;
        Count(result.renamed, SizeOf(before, old), SizeOf(after, now));
        found.push_back({DiffStatus::Renamed, old, now, std::nullopt});
    }
    // Added entries not taken as a rename target stay Added.
    for (const std::int32_t now : pairing.added) {
        if (renamedTo[static_cast<std::size_t>(now)])
            continue;
        Count(result.added, 0, SizeOf(after, now));
        found.push_back({DiffStatus::Added, -1, now, std::nullopt});
    }
    // By name; what comes in as one name keeps the order it was found in.
    std::vector<std::pair<std::string, std::size_t>> order;
    order.reserve(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        const EntryDifference& d = found[i];
        // A renamed entry sorts under its new name, and a removed entry sorts under its old one.
        const std::string_view name = d.newIndex >= 0 ? after.FileName(static_cast<std::size_t>(d.newIndex))
                                                      : before.FileName(static_cast<std::size_t>(d.oldIndex));
        order.emplace_back(PairingKey(name), i);
    }
    // Sorting the pairs compares the index second, so differences with equal keys keep the order
    // they were found in.
    std::sort(order.begin(), order.end());
    result.differences.reserve(found.size());
    for (const auto& [name, i] : order)
        result.differences.push_back(found[i]);
}

// --- pictures ------------------------------------------------------------------

Result<std::vector<std::uint8_t>> ReadRange(int fd, ByteRange range)
{
    // Reads the whole entry into memory at once.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(range.size));
    int error = 0;
    const std::size_t read = ReadFully(fd, bytes, static_cast<std::int64_t>(range.start), error);
    if (error != 0)
        return Result<std::vector<std::uint8_t>>::Failure(std::strerror(error));
    // A short read without an error means the file is shorter than the catalogue says.
    if (read < bytes.size())
        return Result<std::vector<std::uint8_t>>::Failure("the archive ends inside the entry");
    return bytes;
}

// Returns the first text passed to the second callback, or an empty string if there is none.
std::string FirstMessage(const Notices& notices)
{
    std::string first;
    notices.ForEach([] {},
                    [&](const std::string& text) {
                        if (first.empty())
                            first = text;
                    });
    return first;
}

// The entry's first picture drawn as the preview draws it, or why not.
std::unique_ptr<Bitmap> DrawEntry(const OpenSide& open, std::int32_t index, DrawnSide& drawn)
{
    const auto i = static_cast<std::size_t>(index);
    const Result<std::vector<std::uint8_t>> bytes = ReadRange(open.file.Fd(), open.ranges[i]);
    if (!bytes) {
        drawn.problem = bytes.Reason();
        return nullptr;
    }
    // The entry's catalogue name decides how it is decoded.
    return DrawPicture(open.side->catalogue.FileName(i), *bytes, PictureChoice{}, drawn);
}

PictureChange ComparePictures(const OpenSide (&sides)[2], const EntryDifference& difference)
{
    PictureChange change;
    const std::unique_ptr<Bitmap> before = DrawEntry(sides[0], difference.oldIndex, change.before);
    const std::unique_ptr<Bitmap> after = DrawEntry(sides[1], difference.newIndex, change.after);
    // Pixels are compared only when both sides drew and their sizes match. Otherwise the before
    // and after problems or sizes explain the gap.
    if (before && after && before->Width() == after->Width() && before->Height() == after->Height())
        change.pixels = ComparePixels(*before, *after);
    return change;
}

void ComparePictures(const OpenSide (&sides)[2], unsigned threads, ArchiveDifferences& result)
{
    // Only Changed entries whose new name's format holds pictures are drawn. Renamed entries have
    // identical content, so they are skipped.
    std::vector<EntryDifference*> pictures;
    for (EntryDifference& difference : result.differences)
        if (difference.status == DiffStatus::Changed &&
            FormatOfEntry(sides[1].side->catalogue.FileName(static_cast<std::size_t>(difference.newIndex)))
                .HoldsPictures())
            pictures.push_back(&difference);
    // Each task writes to its own EntryDifference. The pointers stay valid because
    // result.differences is not resized while the tasks run.
    InParallel(pictures.size(), threads, [&](std::size_t j) { pictures[j]->picture = ComparePictures(sides, *pictures[j]); });
}

}  // namespace

// Builds the key that PairingHash and PairingEqual work with, for sorting by name.
std::string PairingKey(std::string_view name)
{
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(), PairingByte);
    return key;
}

Result<ArchiveDifferences> DiffArchives(const DiffSide& before, const DiffSide& after, const DiffOptions& options)
{
    OpenSide sides[2];
    // Both Open calls run before the loop, left to right. If both fail, the old side's reason is
    // returned.
    for (const Result<void>& opened : {Open(before, sides[0]), Open(after, sides[1])})
        if (opened.Failed())
            return Result<ArchiveDifferences>::Failure(opened.Reason());
    ArchiveDifferences result;
    std::vector<ContentDigest> digests[2];
    // Treats a thread count of zero as one.
    const Result<void> hashed = HashEntries(sides, digests, std::max(options.threads, 1u));
    if (hashed.Failed())
        return Result<ArchiveDifferences>::Failure(hashed.Reason());
    // Moved into the result before Classify because Classify reads the digests from there.
    result.oldDigests = std::move(digests[0]);
    result.newDigests = std::move(digests[1]);
    Classify(before.catalogue, after.catalogue, result);
    if (options.pictures)
        ComparePictures(sides, std::max(options.threads, 1u), result);
    return result;
}

// Width and height are set only on success. On failure, the problem is the decoder's own message,
// else the first notice, else "no picture".
std::unique_ptr<Bitmap> DrawPicture(std::string_view name, ByteView bytes, const PictureChoice& choice,
                                    DrawnSide& drawn)
{
    DecodeRequest request;
    request.choice = choice;
    DecodedEntry decoded = DecodeEntry(KindOfEntry(name), bytes, request);
    EntryPicture& picture = decoded.picture;
    if (!picture.bitmap) {
        drawn.problem = !picture.problem.empty() ? picture.problem : FirstMessage(decoded.notices);
        if (drawn.problem.empty())
            drawn.problem = "no picture";
        return nullptr;
    }
    drawn.width = picture.width;
    drawn.height = picture.height;
    return std::move(picture.bitmap);
}

}  // namespace morvek
