// The shell completion of morvek in bash, zsh and fish. morvek answers
// itself (morvek __complete) and each shell's script only passes the words
// on; every case runs in all three shells, so they offer the same. bash and
// zsh run with the few helpers of their completion systems the scripts use
// reduced to what a test needs; fish completes for real (complete -C).

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/XArcBuilder.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace morvek {
namespace {

using namespace morvek::testing;
using namespace morvek::fixtures;

const std::string kMorvekFolder = std::filesystem::path(MORVEK_CLI).parent_path().string();

std::string Sorted(const CommandResult& result)
{
    EXPECT_EQ(result.err, "");
    return result.out;
}

// The completions offered for the command line `line` (the last word being
// completed), one per line, sorted.
std::string CompleteInBash(const std::string& line, const TempDir& dir)
{
    const std::string script = R"(
_init_completion() { words=("${COMP_WORDS[@]}"); cword=$COMP_CWORD; cur=${words[cword]}; prev=${words[cword-1]}; }
_filedir() { COMPREPLY=("<files $*>"); }
PATH=")" + kMorvekFolder + R"(:$PATH"
source ")" MORVEK_COMPLETION_DIR R"(/morvek.bash-completion"
cd ")" + dir.Path().string() + R"("
read -ra COMP_WORDS <<< "$1"
[[ $1 == *" " ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
_morvek
((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
)";
    return Sorted(RunCommand({"/bin/bash", "-c", script, "completion", line}));
}

std::string CompleteInZsh(const std::string& line, const TempDir& dir)
{
    const std::string script = R"(
compadd() { while [[ $1 != -- ]]; do shift; done; shift; print -rl -- "$@"; }
_files() { print -r -- "<files${*:+ $*}>"; }
PATH=")" + kMorvekFolder + R"(:$PATH"
cd ")" + dir.Path().string() + R"("
words=(${(z)1})
[[ $1 == *" " ]] && words+=("")
CURRENT=${#words}
PREFIX=${words[-1]}
source ")" MORVEK_COMPLETION_DIR R"(/morvek.zsh-completion" | LC_ALL=C sort
)";
    return Sorted(RunCommand({"/usr/bin/zsh", "-f", "-c", script, "completion", line}));
}

std::string CompleteInFish(const std::string& line, const TempDir& dir)
{
    const std::string script = R"(
set PATH ")" + kMorvekFolder + R"(" $PATH
cd ")" + dir.Path().string() + R"("
source ")" MORVEK_COMPLETION_DIR R"(/morvek.fish"
complete -C "$argv[1]" | string replace -r '\t.*' '' | env LC_ALL=C sort
)";
    return Sorted(RunCommand({"/usr/bin/fish", "--no-config", "-c", script, line}));
}

struct Shell {
    const char* name;
    std::string (*complete)(const std::string& line, const TempDir& dir);
};
const Shell kShells[] = {{"bash", CompleteInBash}, {"zsh", CompleteInZsh}, {"fish", CompleteInFish}};

TEST(CliCompletionTest, EntryNamesOfTheArchiveOnTheLineAreOfferedInEveryShell)
{
    TempDir dir;
    WriteFile(dir / "a.xarc", BuildXArc({{"textures\\stone.tm", "s"},
                                         {"textures\\sky.tm", "k"},
                                         {"readme.txt", "r"},
                                         {"text with space.txt", "t"}}));
    for (const Shell& shell : kShells) {
        SCOPED_TRACE(shell.name);
        EXPECT_EQ(shell.complete("morvek text a.xarc tex", dir),
                  std::string(shell.name) == "bash"
                      ? "text\\ with\\ space.txt\ntextures\\\\sky.tm\ntextures\\\\stone.tm\n"
                      : "text with space.txt\ntextures\\sky.tm\ntextures\\stone.tm\n");
        EXPECT_EQ(shell.complete("morvek extract a.xarc -o out r", dir), "readme.txt\n");
        EXPECT_EQ(shell.complete("morvek check a.xarc --exclude x --json a.xarc --exclude r", dir), "");
        EXPECT_EQ(shell.complete("morvek remove a.xarc --output new.xarc textures", dir).substr(0, 8), "textures");
    }
    // An opened quote: bash offers the names as they are, for the quote to hold.
    EXPECT_EQ(CompleteInBash("morvek text a.xarc 'tex", dir),
              "text with space.txt\ntextures\\sky.tm\ntextures\\stone.tm\n");
    EXPECT_EQ(CompleteInBash("morvek render --index 1 a.xarc -o x.png 'textures\\st", dir), "textures\\stone.tm\n");
}

TEST(CliCompletionTest, CommandsOptionsAndValuesComeFromTheProgramInEveryShell)
{
    TempDir dir;
    WriteFile(dir / "a.xarc", BuildXArc({{"readme.txt", "r"}}));
    std::filesystem::create_directories(dir.Path() / "folder");
    for (const Shell& shell : kShells) {
        SCOPED_TRACE(shell.name);
        EXPECT_EQ(shell.complete("morvek --", dir), "--events\n--help\n--version\n");
        EXPECT_EQ(shell.complete("morvek --events --", dir), "--help\n--version\n");
        EXPECT_EQ(shell.complete("morvek c", dir), "cat\ncheck\nconvert\n");
        EXPECT_EQ(shell.complete("morvek list --", dir), "--exclude\n--help\n--json\n--null\n--version\n");
        EXPECT_EQ(shell.complete("morvek render a.xarc readme.txt --format ", dir), "bmp\njpeg\npng\n");
        EXPECT_EQ(shell.complete("morvek help ex", dir), "extract\n");
        EXPECT_EQ(shell.complete("morvek extract a.xarc --index ", dir), "");
        EXPECT_EQ(shell.complete("morvek mount --", dir), "--foreground\n--help\n--pictures\n--version\n");
        EXPECT_EQ(shell.complete("morvek mount a.xarc mnt --pictures ", dir), "png\n");
        EXPECT_EQ(shell.complete("morvek diff --", dir), "--help\n--json\n--pictures\n--stat\n--version\n");
        EXPECT_EQ(shell.complete("morvek help di", dir), "diff\n");
    }
    // What is a file or a folder each shell finds on its own.
    EXPECT_EQ(CompleteInBash("morvek text ", dir), "<files xarc>\n");
    EXPECT_EQ(CompleteInBash("morvek extract a.xarc -o ", dir), "<files -d>\n");
    EXPECT_EQ(CompleteInZsh("morvek check ", dir), "<files -g *.xarc>\n");
    EXPECT_EQ(CompleteInBash("morvek diff a.xarc ", dir), "<files xarc>\n") << "both archives are archives";
    EXPECT_EQ(CompleteInZsh("morvek convert a.xarc -o ", dir), "<files -/>\n");
    EXPECT_EQ(CompleteInFish("morvek text ", dir), "a.xarc\nfolder/\n");
    EXPECT_EQ(CompleteInFish("morvek extract a.xarc -o ", dir), "folder/\n");
}

}  // namespace
}  // namespace morvek
