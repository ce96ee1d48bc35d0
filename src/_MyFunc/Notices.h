#pragma once
// What a routine has to tell the person, collected as values in the order it
// happened: beeps and message texts. Readers, the dispatcher, the extractor
// and the editor fill a list and hand it back beside their result; only the
// window and the command line present it (UserEvents.h), so the core runs
// the same on any thread. The replace question of a run over many files is
// handed in as a rule instead (AskReplaceQuestion).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvek {

// The answers to "replace this file?" in a run over many files: the "for all"
// answers stand for every file still to come, Quit ends the run.
enum class ReplaceAnswer { Yes, No, YesToAll, NoToAll, Quit };

// The answers to a question that also lets the person step back ("save the
// changes first?"): Cancel leaves everything as it was.
enum class YesNoCancel { Yes, No, Cancel };

// Asks the person a replace question (its title and text) and gives the
// answer; the window and the command line each bring their own, so that the
// routines that meet an existing file only ever hold the rule.
using AskReplaceQuestion = std::function<ReplaceAnswer(const std::string& title, const std::string& question)>;

// One notice as the tests and small lists see it; `repeats` counts beeps in
// a row.
struct Notice {
    enum class Kind { Beep, Message };
    Kind kind = Kind::Beep;
    std::string text;         // a message's text
    std::size_t repeats = 1;  // beeps in a row are kept as one notice
    bool operator==(const Notice&) const = default;
};

// The list is kept small whatever the input: a damaged entry may tell the
// same thing once per run or per pixel, so a notice equal to the one before
// it only counts a repeat, and the texts share one store. An empty list
// holds no memory at all.
class Notices {
public:
    Notices() = default;
    Notices(const Notices& other) : store_(other.store_ ? std::make_unique<Store>(*other.store_) : nullptr) {}
    Notices(Notices&&) noexcept = default;
    Notices& operator=(const Notices& other)
    {
        if (this != &other)
            store_ = other.store_ ? std::make_unique<Store>(*other.store_) : nullptr;
        return *this;
    }
    Notices& operator=(Notices&&) noexcept = default;

    void Beep() { Add(Kind::Beep, {}, 1); }
    void Message(std::string_view text) { Add(Kind::Message, text, 1); }
    // A beep, then the message: how most refusals are told.
    void Refuse(std::string_view text) { Add(Kind::Refusal, text, 1); }
    // The notices of a later step, after these.
    void Append(const Notices& later)
    {
        if (!later.store_)
            return;
        const Store& from = *later.store_;
        for (std::size_t i = 0; i < from.entries.size(); ++i)
            Add(from.entries[i].kind, from.TextOf(i), from.entries[i].repeats);
    }

    bool Empty() const { return !store_; }

    // Hands every beep and message on in order: `beep()` once per beep,
    // `message(text)` once per message.
    template <typename OnBeep, typename OnMessage> void ForEach(OnBeep&& beep, OnMessage&& message) const
    {
        if (!store_)
            return;
        for (std::size_t i = 0; i < store_->entries.size(); ++i) {
            const Entry& entry = store_->entries[i];
            const std::string text = entry.kind == Kind::Beep ? std::string() : store_->TextOf(i);
            for (std::uint32_t repeat = 0; repeat < entry.repeats; ++repeat) {
                if (entry.kind != Kind::Message)
                    beep();
                if (entry.kind != Kind::Beep)
                    message(text);
            }
        }
    }

    // Every notice, beeps in a row joined into one.
    std::vector<Notice> Items() const
    {
        std::vector<Notice> items;
        ForEach(
            [&items] {
                if (!items.empty() && items.back().kind == Notice::Kind::Beep)
                    ++items.back().repeats;
                else
                    items.push_back({Notice::Kind::Beep, {}, 1});
            },
            [&items](const std::string& text) {
                items.push_back({Notice::Kind::Message, text, 1});
            });
        return items;
    }

    // The memory the list holds.
    std::size_t Bytes() const
    {
        return store_ ? sizeof(Store) + store_->entries.size() * sizeof(Entry) + store_->texts.size() : 0;
    }

private:
    enum class Kind : std::uint8_t { Beep, Message, Refusal };
    struct Entry {
        std::size_t textEnd;  // in the texts; the text starts where the one before ends
        std::uint32_t repeats;
        Kind kind;
    };
    // Deques grow a block at a time, never to twice what they hold.
    struct Store {
        std::deque<Entry> entries;
        std::deque<char> texts;

        std::size_t TextBegin(std::size_t i) const { return i == 0 ? 0 : entries[i - 1].textEnd; }
        std::string TextOf(std::size_t i) const
        {
            return std::string(texts.begin() + static_cast<std::ptrdiff_t>(TextBegin(i)),
                               texts.begin() + static_cast<std::ptrdiff_t>(entries[i].textEnd));
        }
        bool IsLast(Kind kind, std::string_view text) const
        {
            if (entries.empty())
                return false;
            const Entry& last = entries.back();
            const std::size_t begin = TextBegin(entries.size() - 1);
            return last.kind == kind && last.textEnd - begin == text.size() &&
                   std::equal(text.begin(), text.end(), texts.begin() + static_cast<std::ptrdiff_t>(begin));
        }
    };

    void Add(Kind kind, std::string_view text, std::uint32_t repeats)
    {
        if (!store_)
            store_ = std::make_unique<Store>();
        Store& store = *store_;
        if (store.IsLast(kind, text)) {
            std::uint32_t& count = store.entries.back().repeats;
            const std::uint32_t room = UINT32_MAX - count;
            count += std::min(repeats, room);
            repeats -= std::min(repeats, room);
            if (repeats == 0)
                return;
        }
        store.texts.insert(store.texts.end(), text.begin(), text.end());
        store.entries.push_back({store.texts.size(), repeats, kind});
    }

    std::unique_ptr<Store> store_;
};

}  // namespace morvek
