// Hostile entries within their memory budget: reading and describing an
// entry of N bytes adds at most max(64 MiB, 8 N); its picture adds at most
// the bitmap. Each case runs in a child process whose peak resident memory
// is measured from a reset high-water mark, so earlier tests do not count.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

#include "fixtures/CirBuilder.h"
#include "fixtures/TmEncoder.h"
#include "fixtures/XmgEncoder.h"
#include "formats/DecodeEntry.h"
#include "formats/cir/CirText.h"
#include "settings/IniFile.h"
#include "support/TempDir.h"

#if defined(__SANITIZE_ADDRESS__)
// Address sanitizer's shadow memory and quarantined frees inflate resident memory, so the budget
// tests are skipped under it.
#define MORVEK_MEMORY_IS_MEASURABLE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVEK_MEMORY_IS_MEASURABLE 0
#endif
#endif
#ifndef MORVEK_MEMORY_IS_MEASURABLE
// Any other build measures memory.
#define MORVEK_MEMORY_IS_MEASURABLE 1
#endif

namespace morvek::testing {
namespace {

using namespace morvek::fixtures;

// Bytes in a mebibyte.
constexpr std::int64_t kMiB = 1 << 20;

// Reads a field from /proc/self/status, whose values are in kB; stoll skips the spaces after the
// colon and stops at the unit. Returns -1 when the field is absent.
std::int64_t StatusKiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stoll(line.substr(field.size() + 1));
    return -1;
}

// The most memory `work` held at once beyond what the process held before,
// in bytes, measured in a child process.
std::int64_t PeakExtraBytes(const std::function<void()>& work)
{
    int channel[2];
    if (pipe(channel) != 0)
        return -1;
    // The child runs work and reports back while the parent only waits, so the allocations work
    // makes stay in the child.
    const pid_t child = fork();
    if (child == 0) {
        std::ofstream("/proc/self/clear_refs") << "5";  // resets the high-water mark
        // Taken after the reset, so VmHWM minus this counts only the growth caused by work,
        // converted from kB to bytes.
        const std::int64_t before = StatusKiB("VmRSS");
        work();
        const std::int64_t extra = (StatusKiB("VmHWM") - before) * 1024;
        (void)!write(channel[1], &extra, sizeof extra);
        // _exit skips static destructors and exit handlers in the forked copy, which also holds
        // gtest's state.
        _exit(0);
    }
    close(channel[1]);
    // If the child dies before writing, read gets nothing and extra stays -1, which fails the
    // positive check.
    std::int64_t extra = -1;
    (void)!read(channel[0], &extra, sizeof extra);
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return extra;
}

// For example, a 16 MiB entry may add 8 x 16 = 128 MiB, while any entry up to 8 MiB gets the 64
// MiB floor.
std::int64_t Budget(std::size_t inputBytes)
{
    return std::max<std::int64_t>(64 * kMiB, 8 * static_cast<std::int64_t>(inputBytes));
}

// Reads and describes the entry as `morvek text` does, the CIR text a
// page at a time.
void Describe(EntryKind kind, const std::string& bytes)
{
    DecodeRequest request;
    request.drawPicture = false;
    // The text is produced afterwards, page by page, instead of during decoding.
    request.textLater = true;
    const DecodedEntry decoded = DecodeEntry(kind, AsBytes(bytes), request);
    // Only a CIR entry has text to pull; it is drawn out in pages of 4096 until the end.
    if (const TCirFile* cir = std::get_if<TCirFile>(&decoded.parsed))
        for (CirTextSource source(*cir, std::nullopt); !source.AtEnd();)
            (void)source.Next(4096);
}

std::string XmgOf(char runByte, std::size_t runs)
{
    XmgHeaderFields header;
    // A 16384 x 16384 header whose bitmap, if drawn, would be 768 MiB, followed by runs of a
    // single repeated byte.
    header.width = header.height = 16384;
    return XmgHeader(header) + std::string(runs, runByte);
}

std::string CirWithMeshes(std::size_t meshes, std::size_t materials)
{
    CirFixture cir;
    cir.meshes.assign(meshes, {});
    cir.materials.assign(materials, {"m", "hull.tm", 1});
    return BuildCir(cir);
}

TEST(MemoryBudget, ReadingAndDescribingStaysWithinTheBudget)
{
    if (!MORVEK_MEMORY_IS_MEASURABLE)
        GTEST_SKIP() << "memory is not measurable under the address sanitizer";
    const struct {
        const char* name;
        EntryKind kind;
        std::string bytes;
    } cases[] = {
        {"XMG of one-byte fill runs", EntryKind::Xmg, XmgOf('\x40', 16 * kMiB)},
        {"XMG of one-byte empty RGB runs", EntryKind::Xmg, XmgOf('\x80', 16 * kMiB)},
        {"XMG of invalid runs", EntryKind::Xmg, XmgOf('\xF0', 2 * kMiB)},
        {"CIR of a million meshes", EntryKind::Cir, CirWithMeshes(1 << 20, 0)},
        {"CIR of half a million materials", EntryKind::Cir, CirWithMeshes(0, 1 << 19)},
    };
    // The 16 MiB inputs get a 128 MiB budget, far below the 768 MiB a drawn picture would need, so
    // these pass only because no picture is drawn.
    for (const auto& entry : cases) {
        const std::int64_t extra = PeakExtraBytes([&] { Describe(entry.kind, entry.bytes); });
        EXPECT_GT(extra, 0) << entry.name;
        EXPECT_LE(extra, Budget(entry.bytes.size())) << entry.name << ": " << extra / kMiB << " MiB";
    }
}

TEST(MemoryBudget, APictureAddsOnlyItsBitmap)
{
    if (!MORVEK_MEMORY_IS_MEASURABLE)
        GTEST_SKIP() << "memory is not measurable under the address sanitizer";
    TmFileSpec layout;
    layout.chunks = {PaletteChunk({}), ImageChunk("void", 4096, 4096, 1, [](int, int, int) { return 200; })};
    const std::string texture = BuildTm(layout);
    const std::string xmg = XmgOf('\x40', 4 * kMiB);
    const struct {
        const char* name;
        EntryKind kind;
        // A reference to texture or xmg, both of which outlive cases.
        const std::string& bytes;
        std::int64_t bitmapBytes;
    } cases[] = {
        {"TM of indices past an empty palette", EntryKind::Tm, texture, 4096 * 4096 * 3},
        {"XMG of 16384 x 16384 fill runs", EntryKind::Xmg, xmg, std::int64_t{16384} * 16384 * 3},
    };
    for (const auto& entry : cases) {
        const std::int64_t extra = PeakExtraBytes([&] { (void)DecodeEntry(entry.kind, AsBytes(entry.bytes), {}); });
        // For the XMG case, the 4 MiB input gets the 64 MiB floor, plus its 768 MiB bitmap and 8
        // MiB of slack.
        EXPECT_LE(extra, Budget(entry.bytes.size()) + entry.bitmapBytes + 8 * kMiB)
            << entry.name << ": " << extra / kMiB << " MiB";
    }
}

TEST(MemoryBudget, AHugeSettingsFileIsNotRead)
{
    if (!MORVEK_MEMORY_IS_MEASURABLE)
        GTEST_SKIP() << "memory is not measurable under the address sanitizer";
    TempDir dir;
    const std::string path = dir / "huge.INI";
    {
        std::ofstream out(path, std::ios::binary);
        // Each line is just over 1 MiB, so 64 of them make a file of more than 64 MiB.
        const std::string line = "[TForm1]\nBrightness1=2\n" + std::string(kMiB, 'x') + "\n";
        for (int i = 0; i < 64; ++i)
            out << line;
    }
    const std::int64_t extra = PeakExtraBytes([&] { (void)IniFile::Load(path); });
    // Loading may take at most 8 MiB, far less than the file, so the file must not be read whole.
    EXPECT_LE(extra, 8 * kMiB);
}

}  // namespace
}  // namespace morvek::testing
