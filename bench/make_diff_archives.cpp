// make_diff_archives OLD NEW ENTRIES BYTES PERCENT: two archives of ENTRIES
// entries holding BYTES in all, for the comparison benchmark; in NEW one
// entry in every 100 / PERCENT has one byte changed. Every entry is a cut of
// a block of random bytes from its own place, so no two entries are alike
// and hashing them reads every byte, while writing them costs no encoding.

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "_MyFunc/Streams.h"
#include "formats/xarc/XArcWriter.h"

namespace {

std::string RandomBlock(std::size_t bytes)
{
    std::mt19937_64 random(2026);
    std::string block(bytes, '\0');
    for (std::size_t i = 0; i + 8 <= bytes; i += 8) {
        const std::uint64_t word = random();
        for (std::size_t k = 0; k < 8; ++k)
            block[i + k] = static_cast<char>(word >> (8 * k));
    }
    return block;
}

void WriteArchive(const std::string& path, const std::vector<morvek::XArcEntrySpec>& specs, const std::string& block,
                  std::int32_t changeEvery)
{
    morvek::TFileStream out = morvek::TFileStream::Create(path);
    morvek::WriteXArcCatalogue(out, specs);
    const auto size = static_cast<std::size_t>(specs.front().Size);
    std::string entry;
    for (std::size_t e = 0; e < specs.size(); ++e) {
        const std::size_t cut = (e * 7'919) % (block.size() - size);
        entry.assign(block, cut, size);
        if (changeEvery > 0 && e % static_cast<std::size_t>(changeEvery) == 0)
            entry[size / 2] = static_cast<char>(~entry[size / 2]);
        out.Write(entry.data(), entry.size());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: make_diff_archives OLD NEW ENTRIES BYTES PERCENT\n");
        return 2;
    }
    const std::int32_t entries = std::atoi(argv[3]);
    const long long bytes = std::atoll(argv[4]);
    const int percent = std::atoi(argv[5]);
    if (entries <= 0 || bytes / entries <= 0 || bytes / entries > (1 << 20) || percent <= 0 || percent > 100) {
        std::fprintf(stderr, "make_diff_archives: 1 to 1 MiB a entry, PERCENT from 1 to 100\n");
        return 2;
    }
    const auto size = static_cast<std::int32_t>(bytes / entries);
    std::vector<morvek::XArcEntrySpec> specs;
    specs.reserve(static_cast<std::size_t>(entries));
    for (std::int32_t e = 0; e < entries; ++e)
        specs.push_back({"data\\" + std::to_string(e / 1000) + "\\" + std::to_string(e) + ".bin", size});
    const std::string block = RandomBlock(std::size_t{16} << 20);
    WriteArchive(argv[1], specs, block, 0);
    WriteArchive(argv[2], specs, block, 100 / percent);
    return 0;
}
