#pragma once
// What a routine has to tell the person, collected as values in the order it
// happened: beeps and message texts. Readers, the dispatcher, the extractor
// and the editor fill a list and hand it back beside their result; only the
// window and the command line present it (UserEvents.h), so the core never
// talks to anybody and runs the same on any thread.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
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
// it only counts a repeat, and the texts share one store.
class Notices {
public:
    void Beep() { Add(Kind::Beep, {}); }
    void Message(std::string_view text) { Add(Kind::Message, text); }
    // A beep, then the message: how most refusals are told.
    void Refuse(std::string_view text) { Add(Kind::Refusal, text); }
    // The notices of a later step, after these.
    void Append(const Notices& later)
    {
        for (std::size_t i = 0; i < later.entries_.size(); ++i) {
            const Entry& entry = later.entries_[i];
            const std::string text = later.TextOf(i);
            for (std::uint32_t repeat = 0; repeat < entry.repeats; ++repeat)
                Add(entry.kind, text);
        }
    }

    bool Empty() const { return entries_.empty(); }

    // Hands every beep and message on in order: `beep()` once per beep,
    // `message(text)` once per message.
    template <typename OnBeep, typename OnMessage>
    void ForEach(OnBeep&& beep, OnMessage&& message) const
    {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const Entry& entry = entries_[i];
            const std::string text = entry.kind == Kind::Beep ? std::string() : TextOf(i);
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
            [&items](const std::string& text) { items.push_back({Notice::Kind::Message, text, 1}); });
        return items;
    }

    // The first message's text; empty when there is none.
    std::string FirstMessage() const
    {
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].kind != Kind::Beep)
                return TextOf(i);
        return {};
    }

    // The memory the list holds.
    std::size_t Bytes() const { return entries_.size() * sizeof(Entry) + texts_.size(); }

private:
    enum class Kind : std::uint8_t { Beep, Message, Refusal };
    struct Entry {
        std::size_t textEnd;  // in texts_; the text starts where the one before ends
        std::uint32_t repeats;
        Kind kind;
    };

    std::size_t TextBegin(std::size_t i) const { return i == 0 ? 0 : entries_[i - 1].textEnd; }
    std::string TextOf(std::size_t i) const
    {
        return std::string(texts_.begin() + static_cast<std::ptrdiff_t>(TextBegin(i)),
                           texts_.begin() + static_cast<std::ptrdiff_t>(entries_[i].textEnd));
    }
    bool RepeatsLast(Kind kind, std::string_view text) const
    {
        if (entries_.empty())
            return false;
        const Entry& last = entries_.back();
        const std::size_t begin = TextBegin(entries_.size() - 1);
        return last.kind == kind && last.repeats < UINT32_MAX && last.textEnd - begin == text.size() &&
               std::equal(text.begin(), text.end(), texts_.begin() + static_cast<std::ptrdiff_t>(begin));
    }
    void Add(Kind kind, std::string_view text)
    {
        if (RepeatsLast(kind, text)) {
            ++entries_.back().repeats;
            return;
        }
        texts_.insert(texts_.end(), text.begin(), text.end());
        entries_.push_back({texts_.size(), 1, kind});
    }

    // Deques grow a block at a time, never to twice what they hold.
    std::deque<Entry> entries_;
    std::deque<char> texts_;
};

}  // namespace morvek
