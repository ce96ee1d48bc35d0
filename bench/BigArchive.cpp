/*
 * Writes a benchmark archive of `count` entries: the catalogue goes first through
 * WriteXArcCatalogue, then every entry's data, which is `entrySize` bytes of 'x' each. Names come
 * from a generator with a fixed seed, so every run produces the same archive. The data is written
 * from one shared buffer in batches of up to 4096 entries.
 */
#include "BigArchive.h"

#include <random>
#include <vector>

#include "_MyFunc/Streams.h"
#include "formats/xarc/XArcWriter.h"

namespace morvek::bench {

void WriteManyEntryArchive(const std::string& path, std::int32_t count, std::int32_t entrySize)
{
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> length(15, 45);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::vector<XArcEntrySpec> entries(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        std::string name = "data\\" + std::to_string(i % 100) + "\\";
        const auto wanted = static_cast<std::size_t>(length(random));
        // Pads with random letters until name plus ".bin" reaches the drawn length; the prefix is
        // at most 8 bytes, so at least 3 letters are added. E.g. wanted 20 with "data\7\" (7
        // bytes) adds 9 letters, giving 20.
        while (name.size() + 4 < wanted)
            name.push_back(static_cast<char>(letter(random)));
        name += ".bin";
        entries[static_cast<std::size_t>(i)] = {std::move(name), entrySize};
    }
    TFileStream out = TFileStream::Create(path);
    WriteXArcCatalogue(out, entries);
    const std::vector<char> data(static_cast<std::size_t>(entrySize) * 4096, 'x');
    for (std::int32_t written = 0; written < count;) {
        // For example, count 10000 is written as 4096, 4096 and 1808 entries.
        const std::int32_t batch = std::min(count - written, 4096);
        out.Write(data.data(), static_cast<std::size_t>(batch) * static_cast<std::size_t>(entrySize));
        written += batch;
    }
}

}  // namespace morvek::bench
