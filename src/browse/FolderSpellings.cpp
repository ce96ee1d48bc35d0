#include "FolderSpellings.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "FolderPaths.h"

namespace morvek {

// Spellings by their bytes. A path seen before is found with a few word
// compares: the first and last eight bytes and the size are the whole
// path up to 16 bytes, and only longer ones compare their middle.
class FolderSpellingReader::Table {
    // A word's low bytes are its first bytes.
    static_assert(std::endian::native == std::endian::little);

public:
    explicit Table(std::string_view names) : names_(names), slots_(kFirstSlots) {}

    // The number given to this spelling, or `next` when it is new.
    std::int32_t NumberOf(std::size_t begin, std::size_t size, std::int32_t next)
    {
        const Key key = KeyOf(begin, size);
        std::size_t at = SlotOf(key);
        for (; slots_[at].number >= 0; at = (at + 1) & (slots_.size() - 1))
            if (slots_[at].key == key && SameMiddle(slots_[at].begin, begin, size))
                return slots_[at].number;
        slots_[at] = {key, static_cast<std::uint32_t>(begin), next};
        if (2 * ++used_ > slots_.size())
            Grow();
        return next;
    }

private:
    static constexpr std::size_t kFirstSlots = 256;

    struct Key {
        std::uint64_t head = 0, tail = 0, size = 0;
        bool operator==(const Key&) const = default;
    };
    struct Slot {
        Key key;
        std::uint32_t begin = 0;
        std::int32_t number = -1;  // -1: empty
    };

    // The first `size` bytes at `at`, at most eight. A whole word is read
    // wherever the block allows it: a short copy would stall the load that
    // follows it.
    std::uint64_t Word(std::size_t at, std::size_t size) const
    {
        std::uint64_t word = 0;
        if (at + 8 <= names_.size()) {
            std::memcpy(&word, names_.data() + at, 8);
            return size >= 8 ? word : word & ((std::uint64_t{1} << (8 * size)) - 1);
        }
        std::memcpy(&word, names_.data() + at, std::min<std::size_t>(size, 8));
        return word;
    }
    Key KeyOf(std::size_t begin, std::size_t size) const
    {
        return {Word(begin, size), size > 8 ? Word(begin + size - 8, 8) : 0, size};
    }
    bool SameMiddle(std::size_t a, std::size_t b, std::size_t size) const
    {
        return size <= 16 || std::memcmp(names_.data() + a + 8, names_.data() + b + 8, size - 16) == 0;
    }
    std::size_t SlotOf(const Key& key) const
    {
        // The product's top bits depend on every bit of the key.
        const std::uint64_t mixed = (key.head ^ key.tail * 0x9E3779B97F4A7C15ull ^ key.size) * 0xBF58476D1CE4E5B9ull;
        return static_cast<std::size_t>(mixed >> (64 - std::countr_zero(slots_.size())));
    }
    void Grow()
    {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.number < 0)
                continue;
            std::size_t at = SlotOf(slot.key);
            while (slots_[at].number >= 0)
                at = (at + 1) & (slots_.size() - 1);
            slots_[at] = slot;
        }
    }

    std::string_view names_;
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

FolderSpellingReader::FolderSpellingReader(const TXArc& archive)
    : archive_(&archive),
      spellings_(1),
      table_(std::make_unique<Table>(archive.Names))
{}

FolderSpellingReader::~FolderSpellingReader() = default;
FolderSpellingReader::FolderSpellingReader(FolderSpellingReader&&) noexcept = default;

void FolderSpellingReader::Read(std::size_t first, std::size_t end, std::int32_t* spellingOf)
{
    FindFolderPathLengths(*archive_, first, end, spellingOf);
    for (std::size_t entry = first; entry < end; ++entry) {
        std::int32_t& spelling = spellingOf[entry - first];  // the path's length until here
        if (spelling >= 0) {
            const std::uint32_t begin = entry == 0 ? 0 : archive_->Entries[entry - 1].NameEnd;
            const auto size = static_cast<std::uint32_t>(spelling);
            spelling = table_->NumberOf(begin, size, static_cast<std::int32_t>(spellings_.size()));
            if (static_cast<std::size_t>(spelling) == spellings_.size())
                spellings_.push_back({begin, size});
        } else {
            spelling = 0;
        }
        FolderSpelling& used = spellings_[static_cast<std::size_t>(spelling)];
        ++used.entries;
        used.bytes += std::max(0, archive_->Entries[entry].Size);
    }
}

}  // namespace morvek
