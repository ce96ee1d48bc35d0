/*
 * Answers a shell's completion request by walking the CLI::App it is given, so no second list of
 * commands or options is kept. The first word that names a subcommand selects it. Within that
 * command, the word before the cursor and the positional slot reached decide what to offer: option
 * names, an option's values, command names, entry names read from the archive on the line, or a
 * kind of path. The result is a kind word followed by candidates, each one ended by a NUL.
 */
#include "Completion.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "formats/xarc/XArc.h"

namespace morvek::cli {

namespace {

// kind is one of "words", "entries", "xarc", "files", "dirs" or "none"; candidates are filled only
// for "words" and "entries".
struct Answer {
    std::string kind;
    std::vector<std::string> candidates;
};

bool StartsWith(std::string_view text, std::string_view prefix)
{
    // substr clamps to the text's length, so a prefix longer than the text just compares unequal;
    // an empty prefix matches every word.
    return text.substr(0, prefix.size()) == prefix;
}

// Names come with their dashes, long ones first, so they compare directly with the words typed on
// the line.
std::vector<std::string> OptionNames(const CLI::Option& option)
{
    std::vector<std::string> names;
    for (const std::string& name : option.get_lnames())
        names.push_back("--" + name);
    for (const std::string& name : option.get_snames())
        names.push_back("-" + name);
    return names;
}

const CLI::Option* FindOption(const CLI::App& command, const std::string& word)
{
    for (const CLI::Option* option : command.get_options()) {
        // Positionals are skipped, so only words typed as options are matched.
        if (option->get_positional())
            continue;
        const std::vector<std::string> names = OptionNames(*option);
        if (std::find(names.begin(), names.end(), word) != names.end())
            return option;
    }
    return nullptr;
}

bool TakesValue(const CLI::Option& option)
{
    // A flag's maximum type size is 0, so the word after it is not its value; any larger size
    // means the option consumes the next word.
    return option.get_type_size_max() > 0;
}

std::vector<const CLI::Option*> Positionals(const CLI::App& command)
{
    std::vector<const CLI::Option*> positionals;
    for (const CLI::Option* option : command.get_options())
        if (option->get_positional())
            positionals.push_back(option);
    return positionals;
}

Answer Words(std::vector<std::string> words, const std::string& prefix)
{
    // unique only drops adjacent repeats, so the sort must come first; the list handed back is
    // filtered, sorted and without duplicates.
    std::erase_if(words, [&](const std::string& word) { return !StartsWith(word, prefix); });
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return {"words", std::move(words)};
}

// The path as the shell will hand it over: without the quotes around it,
// and with a leading "~/" for the home folder.
std::string ShellPath(std::string word)
{
    // A leading quote is dropped, and the last character only if it is the same quote, so a
    // half-typed "'foo" becomes "foo".
    if (word.size() >= 1 && (word.front() == '\'' || word.front() == '"')) {
        const char quote = word.front();
        word.erase(0, 1);
        if (!word.empty() && word.back() == quote)
            word.pop_back();
    }
    const char* home = std::getenv("HOME");
    // With HOME=/home/u, "~/a.xarc" becomes "/home/u/a.xarc"; substr(1) keeps the slash. A bare
    // "~", "~user" or an unset HOME leaves the word as it is.
    if (StartsWith(word, "~/") && home)
        word = std::string(home) + word.substr(1);
    return word;
}

Answer EntryNames(const std::string& archiveWord, const std::string& prefix)
{
    // A damaged catalogue's message is not for the shell: what could be
    // read is offered.
    Answer answer{"entries", {}};
    const Result<TXArc> archive = LoadCatalogue(ShellPath(archiveWord)).catalogue;
    if (!archive)
        return answer;
    // Names are offered in catalogue order, unsorted and with repeats kept, exactly as stored.
    for (std::size_t i = 0; i < archive->Entries.size(); ++i) {
        const std::string_view name = archive->FileName(i);
        if (StartsWith(name, prefix))
            answer.candidates.emplace_back(name);
    }
    return answer;
}

// What a value of `option` can be, told by its names: a folder, one of the
// choices its type name lists, a file, or something to make up.
Answer OptionValue(const CLI::Option& option, const std::string& prefix)
{
    const std::string type = option.get_type_name();
    if (type == "DIR")
        return {"dirs", {}};
    // Choices are written in lower case ("bmp|jpeg|png", "png"); placeholders
    // in capitals.
    const bool choices =
        !type.empty() && std::none_of(type.begin(), type.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    if (choices) {
        std::vector<std::string> choices;
        // begin runs up to type.size() inclusive, and npos is clamped to the size. So "png" gives
        // one choice, and "a||b" gives "a", an empty choice, then "b".
        for (std::size_t begin = 0, end; begin <= type.size(); begin = end + 1) {
            end = std::min(type.find('|', begin), type.size());
            choices.push_back(type.substr(begin, end - begin));
        }
        return Words(std::move(choices), prefix);
    }
    // --output and FILE|DIR values can be either a file or a folder, so plain path completion is
    // offered.
    if (option.check_lname("output") || type == "FILE|DIR")
        return {"files", {}};
    return {"none", {}};
}

std::vector<std::string> CommandNames(const CLI::App& app)
{
    std::vector<std::string> names;
    for (const CLI::App* command : app.get_subcommands({}))
        names.push_back(command->get_name());
    return names;
}

Answer CompleteInCommand(const CLI::App& app, const CLI::App& command, const std::vector<std::string>& before,
                         const std::string& current)
{
    // The word before the cursor is looked at first: if it is an option that takes a value, the
    // cursor is on that value.
    if (!before.empty())
        if (const CLI::Option* option = FindOption(command, before.back()); option && TakesValue(*option))
            return OptionValue(*option, current);
    // Every option name of the command is offered, including ones already on the line; only the
    // top level filters out repeats.
    if (StartsWith(current, "-")) {
        std::vector<std::string> names;
        for (const CLI::Option* option : command.get_options())
            if (!option->get_positional())
                for (const std::string& name : OptionNames(*option))
                    names.push_back(name);
        return Words(std::move(names), current);
    }
    // The positional words so far, without options and their values.
    std::vector<std::string> given;
    // With -o taking a value, before = {"-o", "out", "a.xarc"} skips "out" and leaves given =
    // {"a.xarc"}; unknown words that begin with "-" are dropped.
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (const CLI::Option* option = FindOption(command, before[i])) {
            i += TakesValue(*option) ? 1 : 0;
            continue;
        }
        if (!StartsWith(before[i], "-"))
            given.push_back(before[i]);
    }
    const std::vector<const CLI::Option*> positionals = Positionals(command);
    if (positionals.empty())
        return {"none", {}};
    // The slot is the next positional after those given, and past the end the last one is reused.
    // With positionals {archive, entries} and two words given, min(2, 1) picks entries.
    const CLI::Option& slot = *positionals[std::min(given.size(), positionals.size() - 1)];
    const std::string type = slot.get_type_name();
    if (type == "ARCHIVE")
        return {"xarc", {}};
    if (type == "COMMAND")
        return Words(CommandNames(app), current);
    const bool namesEntries = type == "ENTRY" || slot.get_name() == "entry" || slot.get_name() == "entries";
    // Entry names need the first positional to be an archive with a word already given for it;
    // that word is read as the archive's path.
    if (namesEntries && !given.empty() && positionals.front()->get_type_name() == "ARCHIVE")
        return EntryNames(given.front(), current);
    // A new name is made up, so there is nothing to offer.
    if (slot.get_name() == "newname")
        return {"none", {}};
    return {"files", {}};
}

std::string Encode(const Answer& answer)
{
    // Kind "words" with candidates "add" and "all" gives "words\0add\0all\0", with a NUL after
    // every field, the last included.
    std::string out = answer.kind;
    out += '\0';
    for (const std::string& candidate : answer.candidates) {
        out += candidate;
        out += '\0';
    }
    return out;
}

}  // namespace

std::string CompletionAnswer(const CLI::App& app, const std::vector<std::string>& words)
{
    // The last word is the one being completed and may be empty. For an empty list, both current
    // and before are empty and the top-level list is offered.
    const std::string current = words.empty() ? std::string() : words.back();
    const std::vector<std::string> before(words.begin(), words.end() - (words.empty() ? 0 : 1));
    // Only the words after the subcommand's name reach CompleteInCommand, so global flags before
    // it are not seen there.
    for (std::size_t i = 0; i < before.size(); ++i) {
        for (const CLI::App* command : app.get_subcommands({}))
            if (command->get_name() == before[i])
                return Encode(CompleteInCommand(
                    app, *command,
                    std::vector<std::string>(before.begin() + static_cast<std::ptrdiff_t>(i) + 1, before.end()),
                    current));
    }
    std::vector<std::string> offered = CommandNames(app);
    // Top-level option names are offered alongside the command names, and both are filtered by the
    // current prefix.
    for (const CLI::Option* option : app.get_options()) {
        const std::vector<std::string> names = OptionNames(*option);
        // An option given once already is not offered again.
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& name) { return std::count(before.begin(), before.end(), name) > 0; }))
            offered.insert(offered.end(), names.begin(), names.end());
    }
    return Encode(Words(std::move(offered), current));
}

}  // namespace morvek::cli
