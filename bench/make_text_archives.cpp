// make_text_archives FOLDER ARCHIVES ENTRIES ENTRY_SIZE: archives of text
// entries for the content search benchmark: lines of lower-case words, with
// "Dragon" on about one line in 20,000.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "_MyFunc/Streams.h"
#include "formats/xarc/XArcWriter.h"

namespace {

// A few MiB of text the entries are cut from, each from another place.
std::string TextBlock(std::size_t bytes)
{
    std::mt19937 random(2026);
    std::uniform_int_distribution<int> wordLength(2, 9), letter('a', 'z'), wordsALine(6, 14), rare(0, 19'999);
    std::string text;
    text.reserve(bytes + 128);
    while (text.size() < bytes) {
        const int words = wordsALine(random);
        for (int w = 0; w < words; ++w) {
            if (w > 0)
                text += ' ';
            if (rare(random) == 0) {
                text += "Dragon";
                continue;
            }
            for (int length = wordLength(random); length > 0; --length)
                text += static_cast<char>(letter(random));
        }
        text += '\n';
    }
    text.resize(bytes);
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: make_text_archives FOLDER ARCHIVES ENTRIES ENTRY_SIZE\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const int archives = std::atoi(argv[2]);
    const std::int32_t entries = std::atoi(argv[3]);
    const std::int32_t entrySize = std::atoi(argv[4]);
    if (entrySize <= 0 || entrySize % 8 != 0 || entrySize / 8 > (1 << 20)) {
        std::fprintf(stderr, "make_text_archives: ENTRY_SIZE must be a multiple of 8, up to 8 MiB\n");
        return 2;
    }
    const std::string block = TextBlock(std::size_t{8} << 20);
    std::filesystem::create_directories(folder);
    std::size_t cut = 0;
    for (int a = 0; a < archives; ++a) {
        std::vector<morvek::XArcEntrySpec> specs;
        for (std::int32_t e = 0; e < entries; ++e)
            specs.push_back({"text\\" + std::to_string(a) + "\\" + std::to_string(e) + ".txt", entrySize});
        morvek::TFileStream out = morvek::TFileStream::Create((folder / ("t" + std::to_string(a) + ".xarc")).string());
        morvek::WriteXArcCatalogue(out, specs);
        for (std::int32_t e = 0; e < entries; ++e) {
            cut = (cut + 7'919'993) % (block.size() - static_cast<std::size_t>(entrySize) / 8);
            // An entry is eight copies of one cut, so that it is quick to write.
            const std::string piece = block.substr(cut, static_cast<std::size_t>(entrySize) / 8);
            for (int k = 0; k < 8; ++k)
                out.Write(piece.data(), piece.size());
        }
    }
    return 0;
}
