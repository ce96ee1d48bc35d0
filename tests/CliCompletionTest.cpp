// The bash completion of morvek, run by bash with the two helpers of the
// bash-completion package it relies on reduced to what a test needs.

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/XArcBuilder.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace morvek {
namespace {

using namespace morvek::testing;
using namespace morvek::fixtures;

// The completions offered for the command line `line` (the last word being
// completed), one per line.
std::string Complete(const std::string& line, const TempDir& dir)
{
    const std::string script = R"(
_init_completion() { words=("${COMP_WORDS[@]}"); cword=$COMP_CWORD; cur=${words[cword]}; prev=${words[cword-1]}; }
_filedir() { COMPREPLY=("<files $*>"); }
PATH=")" + std::filesystem::path(MORVEK_CLI).parent_path().string() + R"(:$PATH"
source ")" MORVEK_COMPLETION R"("
cd ")" + dir.Path().string() + R"("
read -ra COMP_WORDS <<< "$1"
[[ $1 == *" " ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
_morvek
printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
)";
    const CommandResult result = RunCommand({"/bin/bash", "-c", script, "completion", line});
    EXPECT_EQ(result.err, "");
    return result.out;
}

TEST(CliCompletionTest, EntryNamesOfTheArchiveOnTheLineAreOffered)
{
    TempDir dir;
    WriteFile(dir / "a.xarc", BuildXArc({{"textures\\stone.tm", "s"}, {"textures\\sky.tm", "k"}, {"readme.txt", "r"},
                                         {"text with space.txt", "t"}}));
    EXPECT_EQ(Complete("morvek text a.xarc 'tex", dir), "text with space.txt\ntextures\\sky.tm\ntextures\\stone.tm\n");
    EXPECT_EQ(Complete("morvek cat a.xarc tex", dir),
              "text\\ with\\ space.txt\ntextures\\\\sky.tm\ntextures\\\\stone.tm\n");
    EXPECT_EQ(Complete("morvek extract a.xarc -o out r", dir), "readme.txt\n");
    EXPECT_EQ(Complete("morvek render --index 1 a.xarc -o x.png 'textures\\st", dir), "textures\\stone.tm\n");
    EXPECT_EQ(Complete("morvek text ", dir), "<files xarc>\n");
}

TEST(CliCompletionTest, GlobalOptionsAreOfferedOnce)
{
    TempDir dir;
    EXPECT_EQ(Complete("morvek --", dir), "--events\n--help\n--version\n");
    EXPECT_EQ(Complete("morvek --events --", dir), "--help\n--version\n");
    EXPECT_EQ(Complete("morvek c", dir), "cat\nconvert\n");
    EXPECT_EQ(Complete("morvek list -", dir), "--help\n--json\n--null\n--version\n-0\n");
    EXPECT_EQ(Complete("morvek mount -", dir), "--foreground\n--help\n--pictures\n--version\n-f\n");
    EXPECT_EQ(Complete("morvek mount a.xarc mnt --pictures ", dir), "png\n");
}

}  // namespace
}  // namespace morvek
