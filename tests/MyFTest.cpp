/*
 * Tests shared helpers: memory stream growth and copying, range and clamp checks that raise
 * assertion errors, a stopwatch on a replaceable tick counter, a stack of working folders, colour
 * packing, overflow-checked integers, error report text and replayed notices. Fixtures that change
 * process-wide state, namely the tick counter and the current folder, reset it in TearDown.
 * RecordingEvents captures beeps and messages as strings, so the order of what is presented can be
 * compared exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

#include "_MyFunc/CheckedInt.h"
#include "_MyFunc/Errors.h"
#include "_MyFunc/MyF.h"
#include "_MyFunc/Streams.h"
#include "support/RecordingEvents.h"
#include "support/TempDir.h"

namespace morvek {
namespace {

using testing::RecordingEvents;
using testing::TempDir;

// A source whose size claims more than it delivers, as a file cut short
// while it is copied.
class ClaimingSource final : public TStream {
public:
    ClaimingSource(std::string bytes, std::int64_t claimed) : bytes_(std::move(bytes)), claimed_(claimed) {}

    std::size_t Read(void* buffer, std::size_t count) override
    {
        // Gives out the real bytes and then 0, whatever Size claims. position_ never passes
        // bytes_.size(), so the subtraction cannot wrap.
        const std::size_t n = std::min(count, bytes_.size() - position_);
        std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return n;
    }
    // The source is read-only, and a write throws.
    void Write(const void*, std::size_t) override { throw EWriteError(); }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override
    {
        if (origin != SeekOrigin::Current || offset != 0)
            ADD_FAILURE() << "the copy only asks where the source stands";
        return static_cast<std::int64_t>(position_);
    }
    // Reports the claimed length, which can be more than Read will deliver.
    std::int64_t Size() override { return claimed_; }

private:
    std::string bytes_;
    std::size_t position_ = 0;
    std::int64_t claimed_;
};

std::string Held(const TMemoryStream& stream)
{
    // Views the whole buffer as text, embedded zero bytes included.
    return std::string(AsText(stream.Bytes()));
}

// The stream grows by what is written into it and nothing more; bytes
// skipped by a seek past the end read as zeros.
TEST(MemoryStream, HoldsWhatWasWrittenOrCopiedAndZerosWhereASeekSkipped)
{
    struct Case {
        const char* what;
        std::string before;
        std::int64_t at;
        std::string source;
        std::int64_t claimed;  // what the source says it holds
        std::string after;
        bool runsDry;
    };
    // In the dry cases CopyFrom throws EReadError but keeps what the source did give. "cd" copied
    // at 2 leaves "abcd", and "c" copied at 3 leaves the skipped byte as zero, giving "ab\0c".
    const Case cases[] = {
        {"appended", "ab", 2, "cde", 3, "abcde", false},
        {"into the middle", "abcdef", 1, "XY", 2, "aXYdef", false},
        {"past the end", "ab", 4, "cd", 2, std::string("ab\0\0cd", 6), false},
        {"from a source running dry", "ab", 2, "cd", 6, "abcd", true},
        {"from a source running dry past the end", "ab", 3, "c", 4, std::string("ab\0c", 4), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMemoryStream copied(AsBytes(c.before));
        copied.SetPosition(c.at);
        ClaimingSource source(c.source, c.claimed);
        if (c.runsDry)
            EXPECT_THROW(copied.CopyFrom(source, c.claimed), EReadError);
        else
            copied.CopyFrom(source, c.claimed);
        EXPECT_EQ(Held(copied), c.after);

        // Write takes no claimed count, so only the full cases are compared against a plain write.
        if (c.runsDry)
            continue;
        TMemoryStream written(AsBytes(c.before));
        written.SetPosition(c.at);
        written.Write(c.source.data(), c.source.size());
        EXPECT_EQ(Held(written), c.after);
    }
}

TEST(InRange, BoundsAreInclusiveAndAnEmptyRangeAdmitsNothing)
{
    struct Case {
        std::int32_t value, low, high;
        bool expected;
    };
    // A range whose high is below its low, as 0..-1, admits nothing, and the full int32 range
    // admits INT32_MIN.
    const Case cases[] = {
        {5, 0, 4, false},    {0, 0, 0, true},   {0, 0, -1, false},
        {4, 0, 4, true},     {-1, 0, 4, false}, {INT32_MIN, INT32_MIN, INT32_MAX, true},
        {-5, -10, -1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InRange(c.value, c.low, c.high), c.expected) << c.value << " in " << c.low << ".." << c.high;
}

TEST(ClampInt, ClampsLowThenHigh)
{
    EXPECT_EQ(ClampInt(300, 0, 255), 255);
    EXPECT_EQ(ClampInt(-4, 0, 255), 0);
    EXPECT_EQ(ClampInt(7, 0, 255), 7);
    // A one-point range gives back that point.
    EXPECT_EQ(ClampInt(5, 5, 5), 5);
}

TEST(ClampInt, AnInvertedRangeRaisesTheAssertionOfLine781)
{
    try {
        // An inverted range raises EAssertionFailed, and its message text is compared exactly.
        ClampInt(1, 2, 1);
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& error) {
        EXPECT_STREQ(error.what(), "Assertion failure (MyF, line 781)");
    }
}

TEST(ClampFloat, NotANumberBecomesLowAndAnInvertedRangeRaisesLine797)
{
    // A NaN value comes back as the low bound.
    EXPECT_EQ(ClampFloat(std::nan(""), 0, 255), 0.0);
    EXPECT_EQ(ClampFloat(300.5, 0, 255), 255.0);
    EXPECT_EQ(ClampFloat(-0.5, 0, 255), 0.0);
    EXPECT_EQ(ClampFloat(12.75, 0, 255), 12.75);
    try {
        ClampFloat(1, 2, 1);
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& error) {
        EXPECT_STREQ(error.what(), "Assertion failure (MyF, line 797)");
    }
}

TEST(ClampFloat, ANotANumberBoundRaisesNoAssertion)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN in either bound passes without the inverted-range assertion.
    EXPECT_NO_THROW(ClampFloat(1, nan, 0));
    EXPECT_NO_THROW(ClampFloat(1, 0, nan));
}

// The value FakeTickCount returns while the fixture has it installed; each test sets it before
// starting or reading the timer.
std::uint32_t fakeTicks = 0;
std::uint32_t FakeTickCount()
{
    return fakeTicks;
}

class Stopwatch : public ::testing::Test {
protected:
    // The counter is process-wide, so it is reset to nullptr after each test.
    void SetUp() override { SetTickCounter(&FakeTickCount); }
    void TearDown() override { SetTickCounter(nullptr); }
};

TEST_F(Stopwatch, MeasuresFromTheLastStart)
{
    fakeTicks = 1000;
    StartTimer();
    fakeTicks = 1250;
    EXPECT_EQ(ElapsedMs(), 250u);
    StartTimer();
    EXPECT_EQ(ElapsedMs(), 0u);
}

TEST_F(Stopwatch, AWrappedCounterRaisesIntegerOverflow)
{
    // An unsigned subtraction would wrap to 0x110 ticks here; ElapsedMs raises EIntOverflow
    // instead.
    fakeTicks = 0xFFFFFF00u;
    StartTimer();
    fakeTicks = 0x10;
    EXPECT_THROW(ElapsedMs(), EIntOverflow);
}

class FolderStack : public ::testing::Test {
protected:
    // PushDir and PopDir change the folder for the whole process, so it is saved and restored
    // around each test.
    void SetUp() override { start_ = std::filesystem::current_path(); }
    void TearDown() override { std::filesystem::current_path(start_); }
    std::filesystem::path start_;
};

TEST_F(FolderStack, PushedFoldersPopInReverseAndAnEmptyStackOnlyBeeps)
{
    RecordingEvents events;
    TempDir a, b;
    PushDir(a.Path().string());
    EXPECT_EQ(std::filesystem::current_path(), a.Path());
    PushDir(b.Path().string());
    EXPECT_EQ(std::filesystem::current_path(), b.Path());
    PopDir();
    EXPECT_EQ(std::filesystem::current_path(), a.Path());
    PopDir();
    EXPECT_EQ(std::filesystem::current_path(), start_);
    EXPECT_TRUE(events.events.empty());
    // Popping an empty stack leaves the folder unchanged and records a single beep.
    PopDir();
    EXPECT_EQ(events.events, std::vector<std::string>{"beep"});
    EXPECT_EQ(std::filesystem::current_path(), start_);
}

TEST_F(FolderStack, AMissingFolderStaysPutButIsStillPushed)
{
    RecordingEvents events;
    // A folder that cannot be entered leaves the current folder as it was but still takes a stack
    // slot, so the next PopDir pops it without a beep.
    PushDir("/no/such/folder/here");
    EXPECT_EQ(std::filesystem::current_path(), start_);
    PopDir();
    EXPECT_EQ(std::filesystem::current_path(), start_);
    EXPECT_TRUE(events.events.empty());
}

TEST(ColorRGB, PacksFirstIntoTheLowestByte)
{
    // The first component lands in the lowest byte and the third in bits 16 to 23, while the top
    // byte stays zero.
    EXPECT_EQ(ColorRGB(255, 0, 0), 255u);
    EXPECT_EQ(ColorRGB(0, 255, 0), 255u * 256u);
    EXPECT_EQ(ColorRGB(0, 0, 1), 65536u);
    EXPECT_EQ(ColorRGB(255, 255, 255) >> 24, 0u);
}

TEST(CheckedInt, AddAndMultiplySayWhenTheResultDoesNotFit)
{
    struct Case {
        std::int32_t a, b;
        std::optional<std::int32_t> sum, product;
    };
    // 46340 squared is 2147395600, which fits below INT32_MAX of 2147483647, while 46341 squared
    // is 2147488281, which does not.
    const Case cases[] = {
        {INT32_MAX - 1, 1, INT32_MAX, INT32_MAX - 1},
        {INT32_MAX, 1, std::nullopt, INT32_MAX},
        {INT32_MIN, -1, std::nullopt, std::nullopt},  // -INT32_MIN does not fit either
        {46341, 46341, 92682, std::nullopt},          // just above the largest square
        {46340, 46340, 92680, 2147395600},
        {-2, -3, -5, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TryAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
        EXPECT_EQ(TryMultiply(c.a, c.b), c.product) << c.a << " * " << c.b;
    }
    // The Try forms give an empty optional when the result does not fit, while the Checked forms
    // throw EIntOverflow.
    EXPECT_EQ(CheckedAdd(INT32_MAX - 1, 1), INT32_MAX);
    EXPECT_THROW(CheckedAdd(INT32_MAX, 1), EIntOverflow);
    EXPECT_THROW(CheckedAdd(INT32_MIN, -1), EIntOverflow);
    EXPECT_STREQ(EIntOverflow().what(), "Integer overflow");
}

TEST(CheckedInt, RecordsFitInWhatIsLeftOnlyWhenAllOfThemDo)
{
    struct Case {
        std::int32_t count;
        std::size_t recordBytes, remaining;
        bool fits;
    };
    // count times recordBytes must fit in remaining: 3 by 4 is 12, which fits 12 bytes but not 11.
    // A negative count never fits, and zero records fit even in zero bytes.
    const Case cases[] = {
        {0, 56, 0, true},           {3, 4, 12, true},
        {3, 4, 11, false},          {-1, 1, 100, false},
        {INT32_MAX, 1, 100, false}, {INT32_MAX, 16, SIZE_MAX, true},  // no product is formed that could wrap
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitsInRemaining(c.count, c.recordBytes, c.remaining), c.fits)
            << c.count << " x " << c.recordBytes << " in " << c.remaining;
}

TEST(ErrorReport, AddsAFullStopOnlyAfterCharactersThatSortAfterIt)
{
    // A full stop is added only when the last character sorts after "." in character order, so "7"
    // and "r" get one while "." and "!" do not, and empty text stays empty.
    EXPECT_EQ(ErrorReportText(EReadError()), "Stream read error.");
    EXPECT_EQ(ErrorReportText(std::runtime_error("Done.")), "Done.");
    EXPECT_EQ(ErrorReportText(std::runtime_error("Really!")), "Really!");
    EXPECT_EQ(ErrorReportText(std::runtime_error("line 7")), "line 7.");
    EXPECT_EQ(ErrorReportText(std::runtime_error("")), "");
}

TEST(Notices, ArePresentedInTheOrderToldWithEveryRepeat)
{
    Notices told;
    told.Beep();
    told.Refuse("Wrong OptCode !  Tile: 1");
    told.Refuse("Wrong OptCode !  Tile: 1");
    told.Refuse("Wrong OptCode !  Tile: 2");
    told.Message("Error. Unknown OptCode (3) !");
    told.Message("Error. Unknown OptCode (3) !");
    told.Beep();
    Notices later;
    later.Beep();
    later.Message(std::string("cut\0hidden", 10));
    told.Append(later);

    RecordingEvents events;
    // Each refusal is presented as a beep followed by its message, a message alone as just the
    // message, and every repeat is replayed in the order told. Append puts the later list after
    // the first, and a message holding a zero byte is shown only up to that byte.
    Present(told);
    EXPECT_EQ(events.events,
              (std::vector<std::string>{"beep", "beep", "message: Wrong OptCode !  Tile: 1", "beep",
                                        "message: Wrong OptCode !  Tile: 1", "beep",
                                        "message: Wrong OptCode !  Tile: 2", "message: Error. Unknown OptCode (3) !",
                                        "message: Error. Unknown OptCode (3) !", "beep", "beep", "message: cut"}));
}

TEST(Notices, TheSameNoticeAgainAndAgainTakesNoMoreRoom)
{
    Notices once;
    once.Refuse("Wrong OptCode !  Tile: 7");
    Notices many;
    for (int i = 0; i < 100000; ++i)
        many.Refuse("Wrong OptCode !  Tile: 7");
    // Repeating a refusal does not grow the stored size, yet Present still replays all 100000
    // repeats, each as a beep and a message, for 200000 events.
    EXPECT_EQ(many.Bytes(), once.Bytes());

    RecordingEvents events;
    Present(many);
    EXPECT_EQ(events.events.size(), 200000u);
}

}  // namespace
}  // namespace morvek
