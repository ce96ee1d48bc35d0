#pragma once
// Looking for a text inside entries: its bytes as UTF-8 and, on request, as
// UTF-16LE. Without matching case, ASCII letters match either case (in
// UTF-16 only the units of ASCII letters, never a byte of another unit).
// The places found in one entry are in order; those of one form of the text
// do not overlap.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "_MyFunc/Result.h"
#include "formats/xarc/XArc.h"

namespace morvek {

struct ContentQuery {
    std::string text;  // UTF-8
    bool matchCase = true;
    bool utf16 = false;
};

class ContentPattern {
public:
    // An empty text finds nothing.
    explicit ContentPattern(const ContentQuery& query);

    // Called with each place found, in order; returning false stops.
    using Found = std::function<bool(std::uint64_t offset)>;

    // Looks through the bytes of one entry given a piece at a time: each
    // piece follows the previous one, and what is found is told with its
    // offset in the whole entry. False when `found` stopped it.
    class Scan {
    public:
        explicit Scan(const ContentPattern& pattern);
        // `piece` starts at `offset` in the entry; the last `Overlap()`
        // bytes of a piece that is not the last must come again at the
        // start of the next one.
        bool Piece(std::string_view piece, std::uint64_t offset, bool last, const Found& found);
        std::size_t Overlap() const { return pattern_.longest_ - 1; }

    private:
        const ContentPattern& pattern_;
        std::vector<std::uint64_t> nextStart_;  // per form: where it may match again
        std::vector<std::uint64_t> places_;     // of the piece being looked at
    };

    bool FindsNothing() const { return forms_.empty(); }

private:
    struct Form {
        Form(std::string text, std::string folds)
            : bytes(std::move(text)),
              foldable(std::move(folds)),
              anyFoldable(foldable.find('\1') != std::string::npos)
        {}
        std::string bytes;
        // Per byte: 1 where an ASCII letter may match in either case.
        std::string foldable;
        bool anyFoldable;
    };
    // The first place of `form` in `bytes` at or after `from`; npos when none.
    std::size_t FindForm(const Form& form, std::string_view bytes, std::size_t from) const;

    std::vector<Form> forms_;
    std::size_t longest_ = 1;
    bool matchCase_ = true;
};

// Looks through entry `index` of `archive`, reading it from `fd` (the
// archive's file, as its catalogue was read) a block at a time into
// `buffer`. The reason when the entry's bytes cannot all be read: the
// archive changed or is shorter than its catalogue says. `start` is where
// the entry's bytes begin in the file (see EntryStarts).
Result<void> SearchEntry(int fd, const TXArc& archive, std::size_t index, std::uint64_t start,
                         const ContentPattern& pattern, std::string& buffer, const ContentPattern::Found& found,
                         const std::atomic<bool>* stop = nullptr);

struct ContentMatch {
    std::size_t entry;
    std::uint64_t offset;  // in the entry
};

// Looks through entries `first` to `end` (past the last) of the archive at
// `path`, whose catalogue is `archive` and whose entries start at
// `starts`; tells each match in order (only the first of each entry with
// `firstPerEntry`) until `found` returns false, or until `stop` (when
// given) turns true, which is looked at between blocks. The reason when the
// file cannot be opened, changed since its catalogue was read, or ends
// early.
Result<void> SearchEntries(const std::string& path, const TXArc& archive, const std::vector<std::uint64_t>& starts,
                           std::size_t first, std::size_t end, const ContentPattern& pattern, bool firstPerEntry,
                           const std::function<bool(const ContentMatch&)>& found,
                           const std::atomic<bool>* stop = nullptr);

// Where each entry's bytes start in the archive, summed in 64 bits so that
// entries past 2 GiB are found too.
std::vector<std::uint64_t> EntryStarts(const TXArc& archive);

}  // namespace morvek
