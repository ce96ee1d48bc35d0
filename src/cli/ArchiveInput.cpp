#include "ArchiveInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <utility>

#include "EntrySelection.h"
#include "StderrEvents.h"
#include "_MyFunc/Errors.h"
#include "_MyFunc/SafeFiles.h"
#include "formats/xarc/Extract.h"

namespace morvek::cli {

namespace {

// The archive arguments of every command; only the parsed command's hold
// anything.
std::vector<std::string*> readArchives;
std::vector<std::vector<std::string>*> readArchiveLists;
// Spooled path -> the path given.
std::map<std::string, std::string> givenPaths;

constexpr const char* kStandardInput = "-";

bool IsSeekableFile(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// A file with no name in the temporary folder: it goes when its last
// descriptor closes, however the process ends.
FileHandle UnnamedTemporaryFile()
{
    const std::string folder = std::filesystem::temp_directory_path().string();
    FileHandle file(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (file.IsOpen())
        return file;
    // File systems without O_TMPFILE: a named file, unlinked at once.
    std::string pattern = folder + "/morvek-archive-XXXXXX";
    file = FileHandle(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!file.IsOpen())
        throw EFCreateError(pattern, errno);
    ::unlink(pattern.c_str());
    return file;
}

void CopyAll(int from, int to, const std::string& what)
{
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got == 0)
            return;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("cannot read " + what + ": " + std::strerror(errno));
        }
        int error = 0;
        if (!WriteAll(to, buffer.data(), static_cast<std::size_t>(got), error))
            throw std::runtime_error("cannot keep a copy of " + what + ": " + std::strerror(error));
    }
}

// The descriptors stay open until the process ends; the readers reach each
// through its /proc path.
std::string ProcPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// A pipe this process was handed by its shell ("<(...)", /dev/stdin): its
// writer is there already. A named pipe in a folder may have none, and
// waiting for one would hang; the readers refuse it at once instead.
bool IsHandedPipe(const std::string& path)
{
    return path == "/dev/stdin" || path.rfind("/dev/fd/", 0) == 0 || path.rfind("/proc/self/fd/", 0) == 0;
}

// The path the readers get for `path`: itself for a file they can seek in.
std::string SeekablePath(const std::string& path, bool& standardInputTaken)
{
    if (path != kStandardInput) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode) || !IsHandedPipe(path))
            return path;  // the readers report what is wrong with it
    }
    const bool fromStandardInput = path == kStandardInput;
    if (fromStandardInput) {
        if (std::exchange(standardInputTaken, true))
            throw std::runtime_error("standard input can be read as one archive only");
        if (::isatty(STDIN_FILENO))
            throw std::runtime_error("standard input is a terminal: give the archive file, or send it through a pipe");
        if (IsSeekableFile(STDIN_FILENO))
            return ProcPath(STDIN_FILENO);
    }
    const std::string what = fromStandardInput ? "the archive on standard input" : "'" + path + "'";
    FileHandle source;
    if (!fromStandardInput) {
        source = FileHandle(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!source.IsOpen())
            throw EFOpenError(path, errno);
    }
    FileHandle copy = UnnamedTemporaryFile();
    CopyAll(fromStandardInput ? STDIN_FILENO : source.Fd(), copy.Fd(), what);
    return ProcPath(copy.Release());
}

}  // namespace

void AddArchiveOption(CLI::App& command, std::string& path, ArchiveUse use, const std::string& name,
                      const std::string& description)
{
    command.add_option(name, path, description)->type_name("ARCHIVE")->required();
    if (use == ArchiveUse::Read)
        readArchives.push_back(&path);
}

void AddArchivesOption(CLI::App& command, std::vector<std::string>& paths)
{
    command.add_option("archives", paths, "The .xarc archives")->type_name("ARCHIVE")->required();
    readArchiveLists.push_back(&paths);
}

void SpoolPipedArchives()
{
    bool standardInputTaken = false;
    const auto spool = [&](std::string& path) {
        std::string seekable = SeekablePath(path, standardInputTaken);
        if (seekable != path)
            givenPaths[seekable] = std::exchange(path, seekable);
    };
    for (std::string* path : readArchives)
        if (!path->empty())
            spool(*path);
    for (std::vector<std::string>* paths : readArchiveLists)
        for (std::string& path : *paths)
            spool(path);
}

std::string ArchiveShownAs(const std::string& path)
{
    const auto given = givenPaths.find(path);
    return given == givenPaths.end() ? path : given->second;
}

std::optional<TXArc> ReadCatalogue(const std::string& archivePath)
{
    LoadedCatalogue loaded = LoadCatalogue(archivePath);
    Present(loaded.notices);
    Result<TXArc>& archive = loaded.catalogue;
    if (!archive) {
        ReportError(archive.Reason());
        return std::nullopt;
    }
    return std::move(*archive);
}

std::optional<std::int32_t> ChooseEntry(const TXArc& archive, const OneEntry& entry)
{
    const std::optional<std::int32_t> index = entry.Resolve(archive);
    if (index)
        SetMessageEntry(archive.FileName(static_cast<std::size_t>(*index)));
    return index;
}

namespace {

// A loose entry file read whole, as an entry of the kind its name gives;
// no larger than an entry can be.
bool ReadLooseEntryFile(const std::string& path, TMemoryStream& bytes)
{
    TFileStream file = TFileStream::OpenRead(path);
    const std::int64_t size = file.Size();
    if (size > INT32_MAX) {
        ReportError("'" + path + "' is larger than an archive entry can be");
        return false;
    }
    if (size == 0) {
        Notices notices;
        notices.Refuse("Error. Size of file = 0.");
        Present(notices);
        return false;
    }
    bytes.CopyFrom(file, size);
    bytes.SetPosition(0);
    return true;
}

}  // namespace

bool ReadOneEntry(const std::string& archivePath, const OneEntry& entry, std::initializer_list<EntryKind> kinds,
                  const std::string& kindsText, EntryKind& kind, TMemoryStream& bytes)
{
    if (!entry.Named()) {
        kind = KindOfEntry(archivePath);
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
            ReportError("'" + archivePath + "' is not " + kindsText + " file");
            return false;
        }
        SetMessageEntry(archivePath);
        return ReadLooseEntryFile(archivePath, bytes);
    }
    const std::optional<TXArc> archive = ReadCatalogue(archivePath);
    if (!archive)
        return false;
    const std::optional<std::int32_t> index = ChooseEntry(*archive, entry);
    if (!index)
        return false;
    const std::string_view name = archive->FileName(static_cast<std::size_t>(*index));
    kind = KindOfEntry(name);
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
        ReportError("'" + std::string(name) + "' is not " + kindsText + " entry");
        return false;
    }
    Notices notices;
    const bool read = ExtractForPreview(archivePath, *index, *archive, bytes, notices);
    Present(notices);
    return read;
}

}  // namespace morvek::cli
