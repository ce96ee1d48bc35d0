#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "XArc.h"
#include "_MyFunc/ByteCursor.h"
#include "_MyFunc/Errors.h"
#include "_MyFunc/Streams.h"

namespace morvek {

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;
// Room past the size a file claims: the read that finds its end needs no
// larger block, and a file that claims no size still gets one.
constexpr std::size_t kBlockSlack = 4096;
constexpr std::int64_t kSmallestRecord = 1 + kXArcRecordIntegerBytes;  // an empty name
constexpr std::int64_t kTypicalNameBytes = 40;

// Reads a file forward in large blocks and shows the parser the bytes not
// yet consumed through a cursor; the catalogue is parsed in one pass without
// a system call per field.
class BlockReader {
public:
    // The first block holds the whole of a small file: a megabyte made
    // ready for a catalogue of a few entries costs more than reading it.
    BlockReader(TFileStream& file, std::int64_t fileSize)
        : file_(file),
          buffer_(std::min(kBlockSize, static_cast<std::size_t>(std::max<std::int64_t>(fileSize, 0)) + kBlockSlack))
    {}

    std::int64_t Position() const { return static_cast<std::int64_t>(consumedBefore_ + begin_); }

    // The bytes read but not yet consumed, at least `wanted` of them unless
    // the file ends first.
    ByteCursor Unconsumed(std::size_t wanted)
    {
        while (end_ - begin_ < wanted && Refill()) {}
        return ByteCursor(ByteView(buffer_).subspan(begin_, end_ - begin_));
    }

    void Consume(std::size_t count) { begin_ += count; }

    // Reads the next block; false at the end of the file.
    bool Refill()
    {
        if (atEnd_)
            return false;
        if (begin_ > 0) {
            std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_),
                      buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
            consumedBefore_ += begin_;
            end_ -= begin_;
            begin_ = 0;
        }
        if (end_ == buffer_.size())
            buffer_.resize(buffer_.size() * 2);
        const std::size_t got = file_.Read(buffer_.data() + end_, buffer_.size() - end_);
        end_ += got;
        atEnd_ = got == 0;
        return got > 0;
    }

private:
    TFileStream& file_;
    std::vector<std::uint8_t> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::uint64_t consumedBefore_ = 0;
    bool atEnd_ = false;
};

// The name up to its zero byte, when it crosses the end of the block read;
// a name that the end of the file cuts off ends there.
std::string ReadLongName(BlockReader& reader)
{
    std::string name;
    for (;;) {
        ByteCursor unconsumed = reader.Unconsumed(1);
        const std::size_t zero = unconsumed.Find(0);
        if (zero != ByteCursor::npos) {
            AppendBytes(name, unconsumed.Take(zero));
            reader.Consume(zero + 1);
            return name;
        }
        AppendBytes(name, unconsumed.Rest());
        reader.Consume(unconsumed.Remaining());
        if (!reader.Refill())
            return name;
    }
}

// Reads up to `wanted` records that lie whole in the block already read,
// in one pass over it: one memchr finds each name's end and the two
// integers follow. Returns how many it read.
std::int32_t ReadWholeRecords(BlockReader& reader, TXArc& archive, std::int32_t wanted)
{
    ByteCursor block = reader.Unconsumed(0);
    std::int32_t read = 0;
    for (; read < wanted; ++read) {
        const std::size_t zero = block.Find(0);
        if (zero == ByteCursor::npos || block.Remaining() - zero - 1 < std::size_t{kXArcRecordIntegerBytes})
            break;
        const std::string_view name = AsText(block.Take(zero));
        block.Skip(1);
        const auto size = block.ReadLE<std::int32_t>();
        const auto unknown = block.ReadLE<std::int32_t>();
        AppendEntry(archive, name, size, unknown);
    }
    reader.Consume(block.Position());
    return read;
}

// A record that crosses the end of the block read, or that the end of the
// file cuts short.
void ReadRecord(BlockReader& reader, TXArc& archive)
{
    // Most records lie whole in the block already read: one memchr finds the
    // name's end and the two integers follow.
    ByteCursor unconsumed = reader.Unconsumed(1);
    const std::size_t zero = unconsumed.Find(0);
    if (zero != ByteCursor::npos && unconsumed.Remaining() - zero - 1 >= std::size_t{kXArcRecordIntegerBytes}) {
        const std::string_view name = AsText(unconsumed.Take(zero));
        unconsumed.Skip(1);
        const auto size = unconsumed.ReadLE<std::int32_t>();
        const auto unknown = unconsumed.ReadLE<std::int32_t>();
        reader.Consume(unconsumed.Position());
        AppendEntry(archive, name, size, unknown);
        return;
    }
    const std::string name = ReadLongName(reader);
    ByteCursor fields = reader.Unconsumed(kXArcRecordIntegerBytes);
    const auto size = fields.ReadLE<std::int32_t>();
    const auto unknown = fields.ReadLE<std::int32_t>();
    reader.Consume(fields.Position());
    AppendEntry(archive, name, size, unknown);
}

void TellWrongFilesCount(std::int32_t filesCount, std::size_t recordsRead, Notices& notices)
{
    notices.Message("Error. Wrong FilesCount. FilesCount: " + std::to_string(filesCount) + " Real files count " +
                    std::to_string(recordsRead));
}

// Room for the records the file can hold at most, and for names of a
// typical length; neither can exceed what the file holds.
void ReserveForCatalogue(TXArc& archive, std::int64_t fileSize)
{
    if (archive.FilesCount <= 0)
        return;
    const std::int64_t catalogueBytes = std::max<std::int64_t>(fileSize - kXArcHeaderBytes, 0);
    const std::int64_t records = std::min<std::int64_t>(archive.FilesCount, catalogueBytes / kSmallestRecord + 1);
    archive.Entries.reserve(static_cast<std::size_t>(records));
    archive.Names.reserve(static_cast<std::size_t>(std::min(catalogueBytes, records * kTypicalNameBytes)));
}

// Whether the bytes after the last record read, up to BaseOffset, begin
// with what reads as one more record: a name, its zero byte and the two
// integers. Zero bytes there are padding.
bool RecordFollows(BlockReader& reader, const TXArc& archive)
{
    const std::int64_t gap = std::int64_t{archive.BaseOffset} - reader.Position();
    if (gap < kSmallestRecord + 1)
        return false;
    constexpr std::size_t kLongestLook = 4096;
    ByteCursor rest = reader.Unconsumed(static_cast<std::size_t>(std::min<std::int64_t>(gap, kLongestLook)));
    rest = ByteCursor(rest.Take(std::min<std::size_t>(rest.Remaining(), static_cast<std::size_t>(gap))));
    const std::size_t zero = rest.Find(0);
    return zero != 0 && zero != ByteCursor::npos && rest.Remaining() - zero - 1 >= std::size_t{kXArcRecordIntegerBytes};
}

// How the catalogue just read disagrees with its header, when it does.
CatalogueFault FaultAfterRecords(BlockReader& reader, const TXArc& archive, std::int64_t fileSize)
{
    if (archive.FilesCount < 0)
        return fileSize > kXArcHeaderBytes ? CatalogueFault::NegativeCount : CatalogueFault::None;
    if (archive.Count() > 0 && reader.Position() > archive.BaseOffset)
        return CatalogueFault::RecordsInData;
    return RecordFollows(reader, archive) ? CatalogueFault::RecordsLeftOut : CatalogueFault::None;
}

// Empties `archive` and reads the catalogue of the opened file into it. A
// catalogue cut short is told to `notices` and ends the reading; errors
// raised while reading go to the caller, with what was read kept.
void ReadCatalogue(TFileStream& file, TXArc& archive, Notices& notices)
{
    ClearXArc(archive);
    const std::int64_t fileSize = file.Size();
    BlockReader reader(file, fileSize);
    ByteCursor header = reader.Unconsumed(kXArcHeaderBytes);
    archive.Unknown = header.ReadLE<std::int32_t>();
    archive.FilesCount = header.ReadLE<std::int32_t>();
    archive.BaseOffset = header.ReadLE<std::int32_t>();
    reader.Consume(header.Position());
    ReserveForCatalogue(archive, fileSize);
    for (std::int32_t i = 0; i < archive.FilesCount; ++i) {
        // Records read whole lie before the end of the file.
        i += ReadWholeRecords(reader, archive, archive.FilesCount - i);
        if (i == archive.FilesCount)
            break;
        if (reader.Position() >= fileSize) {
            TellWrongFilesCount(archive.FilesCount, archive.Entries.size(), notices);
            archive.Fault = CatalogueFault::CountTooLarge;
            return;
        }
        ReadRecord(reader, archive);
    }
    archive.Fault = FaultAfterRecords(reader, archive, fileSize);
}

}  // namespace

LoadedCatalogue LoadCatalogue(const std::string& path)
{
    std::optional<TFileStream> file;
    try {
        file.emplace(TFileStream::OpenRead(path));
    } catch (const PlatformError& error) {
        return {Result<TXArc>::Failure(ErrorReportText(error)), std::nullopt, {}};
    }
    TXArc archive;
    Notices notices;
    try {
        ReadCatalogue(*file, archive, notices);
        archive.Stamp = StampOf(file->Fd());
    } catch (const std::exception&) {
        return {Result<TXArc>::Failure("cannot read the catalogue of '" + path + "'"), std::move(archive),
                std::move(notices)};
    }
    return {std::move(archive), std::nullopt, std::move(notices)};
}

bool ReadXArc(const std::string& fileName, TXArc& archive, Notices& notices)
{
    LoadedCatalogue loaded = LoadCatalogue(fileName);
    notices.Append(std::move(loaded.notices));
    if (loaded.catalogue)
        archive = std::move(*loaded.catalogue);
    else if (loaded.partlyRead)
        archive = std::move(*loaded.partlyRead);
    return static_cast<bool>(loaded.catalogue);
}

}  // namespace morvek
