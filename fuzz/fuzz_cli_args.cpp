// The command line's parser on argument lists from the input (split at zero
// bytes, as the kernel hands them over), as morvek parses them: a line it
// takes names exactly one command, and help and version texts are written.
// Nothing runs. The completion answers the same words, unless one names a
// path with a folder in it: it may read the archive a word names, and only
// the working folder's files are read here.
//
// The parser is built once: building it costs ten times a parse. Each parse
// starts by clearing the results of the one before; what the options' own
// variables keep from an earlier line can only turn a line into a usage
// error, as the commands that read them do not run here.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Fail.h"
#include "_MyFunc/ByteCursor.h"
#include "cli/CommandLine.h"
#include "cli/Completion.h"

namespace {

using morvek::fuzz::Fail;

constexpr std::size_t kLargestInput = std::size_t{4} << 10;
constexpr std::size_t kMostWords = 32;

std::vector<std::string> Words(std::string_view text)
{
    std::vector<std::string> words;
    for (std::size_t end = text.find('\0'); words.size() < kMostWords; end = text.find('\0')) {
        words.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return words;
}

bool NamesAPath(const std::vector<std::string>& words)
{
    for (const std::string& word : words)
        if (word.find('/') != std::string::npos || word.find('~') != std::string::npos)
            return true;
    return false;
}

// The answer's first part says what kind of answer it is.
void CheckCompletion(const CLI::App& app, const std::vector<std::string>& words)
{
    const std::string answer = morvek::cli::CompletionAnswer(app, words);
    const std::string kind = answer.substr(0, answer.find('\0'));
    if (kind != "words" && kind != "entries" && kind != "files" && kind != "xarc" && kind != "dirs" && kind != "none")
        Fail("the completion answers \"" + kind + "\"");
}

void Parse(CLI::App& app, const std::vector<std::string>& words)
{
    std::vector<std::string> line{"morvek"};
    line.insert(line.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& word : line)
        argv.push_back(word.data());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) {
            std::ostringstream text;
            app.exit(error, text, text);
            if (text.str().empty())
                Fail("help or version without a text");
        }
        return;
    }
    int parsed = 0;
    for (const CLI::App* command : app.get_subcommands({}))
        parsed += command->parsed() ? 1 : 0;
    if (parsed != 1)
        Fail("a line taken with " + std::to_string(parsed) + " commands");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kLargestInput)
        return 0;
    const std::vector<std::string> words = Words(morvek::AsText(morvek::ByteView(data, size)));
    static const std::unique_ptr<morvek::cli::CommandLine> line = morvek::cli::BuildCommandLine();
    if (!NamesAPath(words))
        CheckCompletion(line->app, words);
    Parse(line->app, words);
    return 0;
}
