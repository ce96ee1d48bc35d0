#pragma once
// Shell completion for bash, zsh and fish from the one description of the
// command line: the commands and options registered with CLI11. Each shell's
// script is a thin layer that runs `morvek __complete WORD...` with the
// words after "morvek" (the last one being completed, possibly empty) and
// offers what comes back, so the three cannot drift apart from the program
// or from each other.
//
// The answer is NUL-separated: first what kind of answer it is, then the
// candidates (for "words" and "entries"):
//   words    command, option or value names
//   entries  entry names of the archive on the line, exactly as stored
//   files    any file; "xarc" files: archives; "dirs": folders
//   none     nothing to offer (a number, a name to make up)

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace morvek::cli {

inline constexpr const char* kCompleteCommand = "__complete";

// The answer for the command line `words`, all but the last complete.
std::string CompletionAnswer(const CLI::App& app, const std::vector<std::string>& words);

}  // namespace morvek::cli
