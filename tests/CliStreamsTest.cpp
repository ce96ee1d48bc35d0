// morvek where its output goes somewhere other than a plain file: a full
// device, a pipe, a terminal.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "fixtures/TmEncoder.h"
#include "fixtures/XArcBuilder.h"
#include "fixtures/XmgEncoder.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TreeSnapshot.h"

namespace morvek {
namespace {

using namespace morvek::testing;
using namespace morvek::fixtures;
namespace fs = std::filesystem;

int ExitStatus(pid_t child)
{
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

[[noreturn]] void ExecMorvek(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv{const_cast<char*>(MORVEK_CLI)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

std::string ReadAll(int fd)
{
    std::string bytes;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
}

// stdout into `stdoutPath` (a device such as /dev/full), stderr collected.
CommandResult RunWithStdoutAt(const std::vector<std::string>& arguments, const char* stdoutPath, const TempDir& dir)
{
    const std::string errPath = dir / "stderr";
    const pid_t child = fork();
    if (child == 0) {
        dup2(open("/dev/null", O_RDONLY), 0);
        dup2(open(stdoutPath, O_WRONLY), 1);
        dup2(open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        ExecMorvek(arguments);
    }
    CommandResult run;
    run.status = ExitStatus(child);
    run.err = ReadFile(errPath);
    return run;
}

// stdout into a pipe read as the command runs, as a shell pipeline does.
CommandResult RunIntoPipe(const std::vector<std::string>& arguments)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child == 0) {
        dup2(open("/dev/null", O_RDONLY), 0);
        dup2(pipeEnds[1], 1);
        dup2(open("/dev/null", O_WRONLY), 2);
        close(pipeEnds[0]);
        ExecMorvek(arguments);
    }
    close(pipeEnds[1]);
    CommandResult run;
    run.out = ReadAll(pipeEnds[0]);
    close(pipeEnds[0]);
    run.status = ExitStatus(child);
    return run;
}

// morvek with stdin and stderr on a terminal (a pseudo-terminal this test
// reads and types into) and stdout into a file.
class TerminalSession {
public:
    enum class Stdout { File, Terminal };
    TerminalSession(const std::vector<std::string>& arguments, const TempDir& dir, Stdout out = Stdout::File,
                    unsigned short columns = 80)
        : outPath_(dir / "terminal-stdout")
    {
        int follower = -1;
        winsize size{};
        size.ws_row = 24;
        size.ws_col = columns;
        if (openpty(&leader_, &follower, nullptr, nullptr, &size) != 0)
            throw std::runtime_error("openpty failed");
        child_ = fork();
        if (child_ == 0) {
            setsid();
            dup2(follower, 0);
            dup2(out == Stdout::Terminal ? follower : open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            dup2(follower, 2);
            ExecMorvek(arguments);
        }
        close(follower);
    }
    ~TerminalSession()
    {
        if (child_ > 0) {
            kill(child_, SIGKILL);  // a failed test may leave it waiting for an answer
            Finish();
        }
        close(leader_);
    }

    // Reads what the terminal shows until `text` has appeared (or 10 s).
    bool WaitFor(const std::string& text)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (shown_.find(text, searchFrom_) == std::string::npos) {
            if (std::chrono::steady_clock::now() > giveUp || !ReadSome(100))
                return false;
        }
        searchFrom_ = shown_.find(text, searchFrom_) + text.size();
        return true;
    }
    void Type(const std::string& keys)
    {
        ASSERT_EQ(write(leader_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    int Finish()
    {
        while (ReadSome(100)) {}
        status_ = ExitStatus(child_);
        child_ = -1;
        while (ReadSome(0)) {}
        return status_;
    }
    const std::string& Shown() const { return shown_; }
    std::string Stdout() const { return ReadFile(outPath_); }

private:
    // False once the terminal is closed on the far side or nothing came.
    bool ReadSome(int timeoutMs)
    {
        pollfd wait{leader_, POLLIN, 0};
        if (poll(&wait, 1, timeoutMs) <= 0)
            return child_ > 0 && waitpid(child_, nullptr, WNOHANG) == 0;
        char buffer[4096];
        const ssize_t n = read(leader_, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        shown_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    std::string outPath_;
    int leader_ = -1;
    pid_t child_ = -1;
    int status_ = -1;
    std::string shown_;
    std::size_t searchFrom_ = 0;
};

constexpr std::uint8_t kFill[3] = {10, 20, 30};
const std::string kWriteError = "morvek: write error: No space left on device\n";

class CliStreamsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<XArcFixtureEntry> entries = {{"pics\\card.xmg", EncodeXmg(TestCard(6, 4, kFill), kFill)},
                                                 {"readme.txt", std::string(300000, 'r')}};
        for (int i = 0; i < 20000; ++i)
            entries.push_back({"many\\entry" + std::to_string(i) + ".txt", "x"});
        WriteFile(archive_, BuildXArc(entries));
    }
    TempDir dir_;
    std::string archive_ = dir_ / "s.xarc";
};

TEST_F(CliStreamsTest, AFullStdoutIsAWriteErrorForEveryCommandThatPrints)
{
    const std::vector<std::vector<std::string>> commands = {
        {"list", archive_},
        {"list", "--json", archive_},
        {"list", "-0", archive_},
        {"text", archive_, "pics\\card.xmg"},
        {"cat", archive_, "readme.txt"},
        {"render", archive_, "pics\\card.xmg", "-o", "-"},
        {"convert", archive_, "-o", dir_ / "pictures"},
        {"extract", archive_, "-o", dir_ / "files", "--verbose", "--overwrite"},
    };
    for (const auto& command : commands) {
        const CommandResult run = RunWithStdoutAt(command, "/dev/full", dir_);
        EXPECT_EQ(run.status, 1) << command.front();
        EXPECT_EQ(run.err, kWriteError) << command.front();
    }
    for (const std::vector<std::string>& question :
         {std::vector<std::string>{"--help"}, {"--version"}, {"list", "--help"}, {"extract", "--version"}}) {
        const CommandResult run = RunWithStdoutAt(question, "/dev/full", dir_);
        EXPECT_EQ(run.status, 1) << question.back();
        EXPECT_EQ(run.err, kWriteError) << question.back();
    }
}

TEST_F(CliStreamsTest, CatAndRenderToDashFeedAPipe)
{
    CommandResult run = RunIntoPipe({"cat", archive_, "readme.txt"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string(300000, 'r'));

    run = RunIntoPipe({"render", archive_, "pics\\card.xmg", "-o", "-"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.substr(0, 8), "\x89PNG\r\n\x1a\n");
    run = RunIntoPipe({"render", archive_, "--index", "0", "-o", "-", "--format", "BMP"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.substr(0, 2), "BM");
    EXPECT_EQ(run.out.size(), 54u + 4 * 20);  // rows of 6 pixels padded to 20 bytes
    EXPECT_FALSE(fs::exists("-"));
}

// "-" and pipes as the archive: read once into a file nobody else sees,
// which is gone afterwards.
TEST_F(CliStreamsTest, AnArchiveFromAPipeOrStandardInputIsReadAsAFile)
{
    const TempDir scratch;
    const std::string listed = RunCommand({MORVEK_CLI, "list", archive_}).out;
    const auto shell = [&](const std::string& script) {
        return RunCommand({"/usr/bin/env", "TMPDIR=" + scratch.Path().string(), "/bin/bash", "-c", script, MORVEK_CLI,
                           archive_, dir_ / "out"});
    };
    CommandResult run = shell(R"(cat "$1" | "$0" list -)");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, listed);
    EXPECT_EQ(shell(R"("$0" list - < "$1")").out, listed);

    run = shell(R"("$0" extract <(cat "$1") -o "$2" readme.txt 'pics/*')");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(dir_ / "out/readme.txt"), std::string(300000, 'r'));
    EXPECT_TRUE(fs::exists(dir_ / "out/pics/card.xmg"));

    run = shell(R"(cat "$1" | "$0" check -)");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "-: 20002 entries checked, 1 decoded, 0 damaged: sound\n");

    run = shell(R"(cat "$1" | "$0" check - -)");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "morvek: standard input can be read as one archive only.\n");

    // pack writes to a pipe, and what it wrote reads back.
    run = shell(R"("$0" pack -o - "$2" | "$0" list -0 -)");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, std::string("pics\\card.xmg\0readme.txt\0", 25));
    EXPECT_TRUE(SnapshotTree(scratch.Path()).size() <= 1) << "a temporary file was left behind";
}

TEST_F(CliStreamsTest, BinaryOutputIsRefusedOnATerminalWithTheHintToGiveAFile)
{
    const fs::path in = dir_.Path() / "in";
    fs::create_directories(in);
    WriteFile((in / "a.txt").string(), "a");
    const std::vector<std::vector<std::string>> commands = {
        {"render", archive_, "pics\\card.xmg", "-o", "-"},
        {"pack", "-o", "-", in.string()},
    };
    for (const auto& command : commands) {
        TerminalSession terminal(command, dir_, TerminalSession::Stdout::Terminal);
        EXPECT_EQ(terminal.Finish(), 2) << command.front();
        EXPECT_NE(terminal.Shown().find("to a terminal: give -o FILE"), std::string::npos) << terminal.Shown();
        EXPECT_EQ(terminal.Shown().find("PNG"), std::string::npos);
    }
}

TEST_F(CliStreamsTest, OnATerminalTheReplaceQuestionTakesTheProgressLineAndTheBarComesBack)
{
    const std::string out = dir_ / "out";
    fs::create_directories(out + "/many");
    WriteFile(out + "/readme.txt", "old");
    WriteFile(out + "/many/entry19999.txt", "old");

    TerminalSession terminal({"extract", archive_, "-o", out}, dir_);
    ASSERT_TRUE(terminal.WaitFor("File 'readme.txt' is already exist. Replace it ? [y]es/[n]o/[A]ll/[N]one/[q]uit "))
        << terminal.Shown();
    // Long enough for the bar to show once the run goes on.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    terminal.Type("n\n");
    ASSERT_TRUE(terminal.WaitFor("\r\033[K["));
    ASSERT_TRUE(terminal.WaitFor("\r\033[KFile 'many\\entry19999.txt' is already exist. Replace it ? "))
        << terminal.Shown();
    terminal.Type("y\n");
    EXPECT_TRUE(terminal.WaitFor("\r\033[K["));
    EXPECT_EQ(terminal.Finish(), 0);
    EXPECT_EQ(ReadFile(out + "/readme.txt"), "old");
    EXPECT_EQ(ReadFile(out + "/many/entry19999.txt"), "x");
}

// Every drawing of the bar: what follows each "\r\033[K" up to the next
// carriage return.
std::vector<std::string> BarLines(const std::string& shown)
{
    std::vector<std::string> lines;
    const std::string clear = "\r\033[K";
    for (std::size_t at = shown.find(clear); at != std::string::npos; at = shown.find(clear, at + 1)) {
        const std::size_t begin = at + clear.size();
        const std::size_t end = shown.find_first_of("\r\n", begin);
        const std::string line = shown.substr(begin, end - begin);
        if (line.rfind("[", 0) == 0 || line.find('%') != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

TEST_F(CliStreamsTest, TheBarFitsTheTerminalAndShowsRateAndTimeLeft)
{
    for (const unsigned short columns : {100, 40, 12}) {
        SCOPED_TRACE(columns);
        const std::string out = dir_ / ("out" + std::to_string(columns));
        fs::create_directories(out + "/many");
        WriteFile(out + "/readme.txt", "old");
        WriteFile(out + "/many/entry19999.txt", "old");
        TerminalSession terminal({"extract", archive_, "-o", out}, dir_, TerminalSession::Stdout::File, columns);
        ASSERT_TRUE(terminal.WaitFor("Replace it ?")) << terminal.Shown();
        std::this_thread::sleep_for(std::chrono::milliseconds(700));  // long enough for the bar to show
        terminal.Type("n\n");
        ASSERT_TRUE(terminal.WaitFor("entry19999.txt' is already exist")) << terminal.Shown();
        terminal.Type("n\n");
        EXPECT_EQ(terminal.Finish(), 0);
        const std::vector<std::string> bars = BarLines(terminal.Shown());
        ASSERT_FALSE(bars.empty()) << terminal.Shown();
        for (const std::string& bar : bars)
            EXPECT_LT(bar.size(), columns) << bar;  // the last column stays free: no wrapped, stale line
        if (columns == 100) {
            EXPECT_NE(bars.back().find(" MiB/s"), std::string::npos) << bars.back();
            EXPECT_NE(bars.back().find(" left"), std::string::npos) << bars.back();
            EXPECT_EQ(bars.back().rfind("[", 0), 0u) << bars.back();
        }
    }
}

TEST_F(CliStreamsTest, ConvertAsksOnATerminalAndAllAnswersForTheRest)
{
    TmFileSpec tm;
    tm.chunks = {ColourCubePalette(), EncodeTmImage("one", TestCard(4, 4, kFill)),
                 EncodeTmImage("two", TestCard(4, 4, kFill)), EncodeTmImage("three", TestCard(4, 4, kFill))};
    WriteFile(archive_, BuildXArc({{"t.tm", BuildTm(tm)}}));
    const std::string out = dir_ / "out";
    fs::create_directories(out);
    for (const char* name : {"one", "two", "three"})
        WriteFile(out + "/" + name + ".png", "old");

    TerminalSession terminal({"convert", archive_, "-o", out}, dir_);
    ASSERT_TRUE(
        terminal.WaitFor("File '" + out + "/one.png' is already exist. Replace it ? [y]es/[n]o/[A]ll/[N]one/[q]uit "))
        << terminal.Shown();
    terminal.Type("N\n");
    EXPECT_EQ(terminal.Finish(), 0);
    EXPECT_EQ(terminal.Shown().find("two.png"), std::string::npos) << terminal.Shown();
    for (const char* name : {"one", "two", "three"})
        EXPECT_EQ(ReadFile(out + "/" + name + ".png"), "old");
    EXPECT_EQ(terminal.Stdout(), "converted 0 pictures from 1 entries into " + out + "; 3 kept, 0 failed\n");

    TerminalSession again({"convert", archive_, "-o", out}, dir_);
    ASSERT_TRUE(again.WaitFor("one.png' is already exist. Replace it ? ")) << again.Shown();
    again.Type("n\n");
    ASSERT_TRUE(again.WaitFor("two.png' is already exist. Replace it ? ")) << again.Shown();
    again.Type("A\n");
    EXPECT_EQ(again.Finish(), 0);
    EXPECT_EQ(ReadFile(out + "/one.png"), "old");
    EXPECT_EQ(ReadFile(out + "/three.png").substr(1, 3), "PNG");
}

}  // namespace
}  // namespace morvek
