#pragma once
// Picture entries written out as picture files below a folder: each XMG as
// one picture named after the entry, each TM image after its chunk name. The
// command line's convert and the window's export both run on it, so the two
// name, refuse and write pictures alike. Problems come back as values; the
// callers decide how to tell them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "EntryFormats.h"
#include "_MyFunc/SafeFiles.h"
#include "formats/xarc/Extract.h"
#include "imaging/PictureWriters.h"

namespace morvek {

struct PictureExportSettings {
    PictureFormat format = PictureFormat::Png;
    bool mipmaps = false;   // a TM drawn with all its mipmap levels
    bool allImages = true;  // every numbered image of a TM; else its first one only
    // Pictures are encoded as soon as drawn, on the thread that draws them,
    // rather than when written.
    bool encodeAhead = false;
};

// Where a picture of the entry goes, as a path below the folder without
// extension: an XMG's after the entry, a TM image after its chunk name when
// that is safe, else after the entry and the image's number.
std::filesystem::path PicturePath(EntryKind kind, std::string_view fileName, const EntryPicture& picture,
                                  std::int32_t number);

// One step of exporting an entry, in the order the entry's work meets it.
struct ExportStep {
    enum class Kind {
        Told,       // notices, to be presented
        Failed,     // text reported, when there is one; the entry (or this picture of it) is not written
        Converted,  // the entry's bytes were read
        Picture,    // under stem: bitmap, to be encoded, or bytes already encoded (or the encoding's error)
        Error,      // error: the rest of the entry is not done
    };
    explicit ExportStep(Kind kind, std::string text = {}) : kind(kind), text(std::move(text)) {}

    // The bytes of the picture file: encoded now from the bitmap, or as
    // encoded ahead. Raises the encoding's error.
    std::string Encoded(PictureFormat format);
    // The memory the step holds while it waits.
    std::size_t Bytes() const;

    Kind kind;
    std::string text;
    std::filesystem::path stem;
    std::unique_ptr<Bitmap> bitmap;
    std::string bytes;
    std::exception_ptr error;
    Notices notices;
};

// Takes each step; false when the rest of the entry is to be left.
using EmitExportStep = std::function<bool(ExportStep&&)>;

// Reads the entry out of the archive and hands over its pictures, each with
// the path it goes to. A name not usable as a path below the folder is
// refused before anything is read.
void ExportEntry(const TXArc& archive, const std::string& archivePath, std::int32_t index,
                 const PictureExportSettings& settings, const EmitExportStep& emit);

enum class PictureWriteOutcome {
    Written,
    Kept,    // an existing file stays, as answered or as the replace policy says
    Failed,  // `reason` says why
    Quit,    // the person ended the run at the replace question
};

struct PictureWriteResult {
    PictureWriteOutcome outcome = PictureWriteOutcome::Written;
    std::string path;    // the file written, or that would have been
    std::string reason;  // for Failed
};

// Writes pictures below a folder as extraction writes entries: folders
// walked and made without following a link, each file through a temporary
// file renamed into place, an existing picture replaced only as the replace
// rule says. No path is written twice in one run: a second picture of one
// name becomes "name~2", then "~3" and on.
class PictureWriter {
public:
    PictureWriter(std::string folder, PictureFormat format, ReplaceRule replace);

    // `stem` is a relative path without extension, "/" between folders;
    // `encode` gives the file's bytes, asked only when the file is written.
    // Its exception comes out of Write, as does the filesystem_error of a
    // destination folder that cannot be made.
    PictureWriteResult Write(const std::filesystem::path& stem, const std::function<std::string()>& encode);

    PictureFormat Format() const { return format_; }

private:
    std::filesystem::path UnusedRelativePath(const std::filesystem::path& stem);
    // The picture's folder, opened below the destination; or why not.
    PictureWriteResult OpenFolderOf(const std::filesystem::path& relative, const std::string& path, int& folder);
    PictureWriteResult MayWrite(int folder, const std::string& name, const std::string& path);
    PictureWriteResult WriteFile(int folder, const std::string& name, const std::string& path,
                                 const std::string& bytes);

    std::string folder_;
    PictureFormat format_;
    ReplaceRule replace_;
    FileHandle destination_;
    FileHandle pictureFolder_;
    std::set<std::filesystem::path> written_;
    std::unordered_map<std::string, int> nextCopy_;  // per stem
};

}  // namespace morvek
