/*
 * Finds a text's bytes inside archive entries read straight from the archive file. ContentPattern
 * turns the query into one or two byte forms, each with a per-byte flag of where case may fold,
 * and FindForm finds one form in a buffer. Scan takes an entry as consecutive pieces that repeat
 * the last Overlap() bytes, telling each place once. SearchEntry reads one entry by pread into a
 * reused buffer and feeds Scan; SearchEntries opens the archive, checks it against its catalogue
 * and runs SearchEntry over a range of entries.
 */
#include "ContentSearch.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "FoldedSearch.h"
#include "_MyFunc/SafeFiles.h"

namespace morvek {

namespace {

// Big enough that a read costs little beside the search, small enough to
// stay in the cache between the read and the search.
constexpr std::size_t kBlockBytes = std::size_t{256} << 10;

bool IsAsciiLetter(unsigned char c)
{
    // Setting bit 0x20 lowers a capital ('A' 0x41 becomes 'a' 0x61) and leaves a small letter as
    // it is, so one range test covers both; no other byte lands in 'a'..'z'.
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

// `text` as UTF-16LE, and per byte whether it may fold: the low byte of a
// unit that is an ASCII letter. A text that is not valid UTF-8 goes over
// byte by byte, as Latin-1.
std::pair<std::string, std::string> Utf16Form(std::string_view text)
{
    std::string bytes, foldable;
    // Each unit is written low byte first; only the low byte can be foldable, and only for a unit
    // below 0x80, so U+0141, whose low byte reads as 'A', never folds.
    const auto unit = [&](std::uint32_t u) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
        foldable += static_cast<char>(u < 0x80 && IsAsciiLetter(static_cast<unsigned char>(u)));
        foldable += '\0';
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 110xxxxx two bytes, 1110xxxx three, 11110xxx four; a
        // continuation byte or one of 0xF8 and above gives 0, which counts as invalid.
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool valid = length != 0 && i + length <= text.size();
        // The mask keeps the lead byte's payload bits: for 'é' (C3 A9), 0xC3 & (0x7F >> 2) = 0x03,
        // then 0x03 << 6 | 0x29 = 0xE9.
        std::uint32_t code = length == 1 ? c : c & (0x7F >> length);
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3F);
        }
        if (!valid) {
            unit(c);
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            // Beyond U+FFFF a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving 0xD800 + 0x3D
            // = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            unit(0xD800 + ((code - 0x10000) >> 10));
            unit(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            unit(code);
        }
        i += length;
    }
    return {bytes, foldable};
}

}  // namespace

ContentPattern::ContentPattern(const ContentQuery& query) : matchCase_(query.matchCase)
{
    if (query.text.empty())
        return;
    std::string foldable;
    for (const char c : query.text)
        foldable += static_cast<char>(IsAsciiLetter(static_cast<unsigned char>(c)));
    forms_.push_back(Form(query.text, std::move(foldable)));
    if (query.utf16) {
        auto [bytes, utf16Foldable] = Utf16Form(query.text);
        forms_.push_back(Form(std::move(bytes), std::move(utf16Foldable)));
    }
    for (const Form& form : forms_)
        longest_ = std::max(longest_, form.bytes.size());
}

std::size_t ContentPattern::FindForm(const Form& form, std::string_view bytes, std::size_t from) const
{
    // The check on `from` keeps `bytes.size() - from` from wrapping below zero.
    if (matchCase_ || !form.anyFoldable) {
        if (from > bytes.size())
            return std::string_view::npos;
        const void* at = memmem(bytes.data() + from, bytes.size() - from, form.bytes.data(), form.bytes.size());
        return at ? static_cast<std::size_t>(static_cast<const char*>(at) - bytes.data()) : std::string_view::npos;
    }
    // Letters fold everywhere in the candidate; a byte that may not fold
    // (a UTF-16 unit's high byte that reads as a letter) must then be
    // exactly the text's.
    for (std::size_t at = FindFolded(bytes, from, form.bytes); at != std::string_view::npos;
         at = FindFolded(bytes, at + 1, form.bytes)) {
        // For a form holding U+4100 (bytes 00 41, neither foldable), a candidate 00 61 that
        // folding lets through fails here, because its 0x61 must equal 0x41 exactly.
        bool exact = true;
        for (std::size_t i = 0; exact && i < form.bytes.size(); ++i)
            exact = form.foldable[i] != '\0' || bytes[at + i] == form.bytes[i];
        if (exact)
            return at;
    }
    return std::string_view::npos;
}

ContentPattern::Scan::Scan(const ContentPattern& pattern) : pattern_(pattern), nextStart_(pattern.forms_.size(), 0) {}

bool ContentPattern::Scan::Piece(std::string_view piece, std::uint64_t offset, bool last, const Found& found)
{
    // A place is this piece's when it starts before the part the next
    // piece repeats; the last piece owns every place in it.
    const std::size_t owned = last ? piece.size() : piece.size() - std::min(piece.size(), Overlap());
    places_.clear();
    for (std::size_t f = 0; f < pattern_.forms_.size(); ++f) {
        const Form& form = pattern_.forms_[f];
        // Where this form's last place ended, made relative to the piece: a place told from the
        // previous piece may reach into the repeated bytes, and starting after its end keeps one
        // form's places from overlapping.
        std::size_t from = nextStart_[f] > offset ? static_cast<std::size_t>(nextStart_[f] - offset) : 0;
        // With a 4-byte longest form, Overlap() is 3; a 10-byte piece that is not last owns starts
        // 0 to 6, and a place at 7 is found whole at the next piece's start.
        for (std::size_t at; from < owned && (at = pattern_.FindForm(form, piece, from)) < owned;
             from = at + form.bytes.size()) {
            places_.push_back(offset + at);
            nextStart_[f] = offset + at + form.bytes.size();
        }
    }
    if (pattern_.forms_.size() > 1)
        std::sort(places_.begin(), places_.end());
    for (const std::uint64_t place : places_)
        if (!found(place))
            return false;
    return true;
}

std::vector<std::uint64_t> EntryStarts(const TXArc& archive)
{
    std::vector<std::uint64_t> starts;
    starts.reserve(archive.Entries.size());
    std::uint64_t start = static_cast<std::uint64_t>(std::max(archive.BaseOffset, 0));
    for (const TXArcFileHeader& entry : archive.Entries) {
        starts.push_back(start);
        start += static_cast<std::uint64_t>(std::max(entry.Size, 0));
    }
    return starts;
}

Result<void> SearchEntry(int fd, const TXArc& archive, std::size_t index, std::uint64_t start,
                         const ContentPattern& pattern, std::string& buffer, const ContentPattern::Found& found,
                         const std::atomic<bool>* stop)
{
    const std::int32_t size = archive.Entries[index].Size;
    if (size < 0 || archive.BaseOffset < 0)
        return Problem("entry " + std::to_string(index) + " has a negative size or place");
    if (pattern.FindsNothing() || size == 0)
        return {};
    ContentPattern::Scan scan(pattern);
    const std::size_t overlap = scan.Overlap();
    // At least twice the overlap, so after keeping `overlap` bytes there is still room to read; a
    // read of zero bytes would otherwise look like the file ending.
    buffer.resize(std::max(kBlockBytes, 2 * overlap));
    const auto entryBytes = static_cast<std::uint64_t>(size);
    std::size_t kept = 0;    // bytes at the buffer's start from the previous block
    std::uint64_t done = 0;  // bytes of the entry read so far
    while (done < entryBytes) {
        if (stop && *stop)
            return {};
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size() - kept, entryBytes - done));
        const ssize_t got = pread(fd, buffer.data() + kept, wanted, static_cast<off_t>(start + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Problem(std::strerror(errno));
        if (got == 0)
            return Problem("the archive ends inside entry " + std::to_string(index));
        done += static_cast<std::uint64_t>(got);
        const std::size_t held = kept + static_cast<std::size_t>(got);
        const bool last = done == entryBytes;
        // The piece starts `held` bytes before what has been read: after a first read of 262144
        // bytes with overlap 5, the second piece starts at entry offset 262139. A scan stopped by
        // `found` ends as success.
        if (!scan.Piece(std::string_view(buffer.data(), held), done - held, last, found))
            return {};
        kept = std::min(overlap, held);
        std::memmove(buffer.data(), buffer.data() + held - kept, kept);
    }
    return {};
}

Result<void> SearchEntries(const std::string& path, const TXArc& archive, const std::vector<std::uint64_t>& starts,
                           std::size_t first, std::size_t end, const ContentPattern& pattern, bool firstPerEntry,
                           const std::function<bool(const ContentMatch&)>& found, const std::atomic<bool>* stop)
{
    const FileHandle file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.IsOpen())
        return Problem(std::strerror(errno));
    const int fd = file.Fd();
    if (StateOfArchive(fd, archive) == ArchiveState::Changed)
        return Problem("it changed on disk after its catalogue was read");
    std::string buffer;
    bool goOn = true;
    for (std::size_t i = first; i < end && goOn && !(stop && *stop); ++i) {
        const Result<void> searched = SearchEntry(
            fd, archive, i, starts[i], pattern, buffer,
            [&](std::uint64_t offset) {
                // goOn carries the caller's answer out: false ends the whole range, while
                // returning false after the first place with firstPerEntry ends only this entry.
                goOn = found({i, offset});
                return goOn && !firstPerEntry;
            },
            stop);
        if (searched.Failed())
            return searched;
    }
    return {};
}

}  // namespace morvek
