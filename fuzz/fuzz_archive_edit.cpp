// The archive editor and the catalogue writer: an archive written by the
// fixture writers, then additions, replacements, renames and removals taken
// from the input, then the archive written over itself or as a new file. The
// editor takes exactly the changes it should (every change to a live entry
// but renames onto names it refuses; none to a removed or missing entry),
// plans what it was told, and the written file is byte for byte the archive
// of the planned entries: names, sizes, Unknown figures and bytes, in order,
// and it reads back so. An original written elsewhere stays as it was, and
// no temporary file stays behind.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ArchivePlan.h"
#include "Fail.h"
#include "FuzzFiles.h"
#include "_MyFunc/Streams.h"
#include "fixtures/XArcBuilder.h"
#include "formats/xarc/ArchiveEditor.h"
#include "formats/xarc/EntryNames.h"
#include "formats/xarc/Extract.h"
#include "formats/xarc/XArc.h"

namespace {

using morvek::fuzz::Fail;

using morvek::ArchiveEditor;
using morvek::fuzz::ArchiveEdit;
using morvek::fuzz::ArchivePlan;
using morvek::fuzz::EditKind;
using morvek::fuzz::PlannedArchiveEntry;

constexpr std::size_t kLargestInput = std::size_t{16} << 10;

struct ExpectedEntry {
    PlannedArchiveEntry entry;
    bool removed = false;
};

// The archive of these entries as the fixture writers lay it out.
std::string ArchiveBytes(std::int32_t archiveUnknown, const std::vector<ExpectedEntry>& entries)
{
    std::string records;
    std::string data;
    std::int32_t count = 0;
    for (const ExpectedEntry& expected : entries) {
        if (expected.removed)
            continue;
        records += morvek::fixtures::XArcRecord(
            expected.entry.name, static_cast<std::int32_t>(expected.entry.bytes.size()), expected.entry.unknown);
        data += expected.entry.bytes;
        ++count;
    }
    const auto baseOffset = static_cast<std::int32_t>(morvek::kXArcHeaderBytes + records.size());
    return morvek::fixtures::XArcHeader(archiveUnknown, count, baseOffset) + records + data;
}

std::string StoredName(std::string name)
{
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

bool IsLive(const std::vector<ExpectedEntry>& expected, std::int32_t index)
{
    return index >= 0 && static_cast<std::size_t>(index) < expected.size() &&
           !expected[static_cast<std::size_t>(index)].removed;
}

// A name the editor took is one that extracts, and to no other live entry's
// file.
void CheckTakenName(const std::vector<ExpectedEntry>& expected, const std::string& stored, std::int32_t except)
{
    if (morvek::EntryNameProblem(stored))
        Fail("took a name extraction refuses");
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (!expected[i].removed && static_cast<std::int32_t>(i) != except &&
            morvek::ExtractToOneFile(expected[i].entry.name, stored))
            Fail("took a name that extracts over entry " + std::to_string(i));
}

// Makes one change in the editor and, when it is taken, in `expected`.
void Apply(ArchiveEditor& editor, const ArchiveEdit& edit, std::vector<ExpectedEntry>& expected,
           const std::filesystem::path& folder, std::set<std::string>& sources)
{
    std::string source;
    if (edit.kind == EditKind::AddFile || edit.kind == EditKind::ReplaceWithFile) {
        source = "source" + std::to_string(sources.size());
        sources.insert(source);
        morvek::fuzz::WriteWholeFile(folder / source, edit.bytes);
    }
    const std::string sourcePath = (folder / source).string();
    const bool wasLive = IsLive(expected, edit.index);
    morvek::Result<void> problem;
    switch (edit.kind) {
    case EditKind::AddBytes:
    case EditKind::AddFile:
        problem = edit.kind == EditKind::AddBytes ? editor.AddBytes(edit.name, edit.bytes, edit.unknown)
                                                  : editor.AddFile(edit.name, sourcePath, edit.unknown);
        if (!problem.Failed()) {
            CheckTakenName(expected, StoredName(edit.name), -1);
            expected.push_back({{StoredName(edit.name), edit.bytes, edit.unknown}});
        }
        return;
    case EditKind::ReplaceWithBytes:
    case EditKind::ReplaceWithFile:
        problem = edit.kind == EditKind::ReplaceWithBytes ? editor.ReplaceWithBytes(edit.index, edit.bytes)
                                                          : editor.ReplaceWithFile(edit.index, sourcePath);
        if (problem.Failed() == wasLive)
            Fail(wasLive ? "refused to replace a live entry: " + problem.Reason()
                         : "replaced a removed or missing entry");
        if (!problem.Failed())
            expected[static_cast<std::size_t>(edit.index)].entry.bytes = edit.bytes;
        return;
    case EditKind::Rename:
        problem = editor.Rename(edit.index, edit.name);
        if (problem.Failed() || !wasLive) {
            if (!problem.Failed())
                Fail("renamed a removed or missing entry");
            return;
        }
        CheckTakenName(expected, StoredName(edit.name), edit.index);
        expected[static_cast<std::size_t>(edit.index)].entry.name = StoredName(edit.name);
        return;
    case EditKind::Remove:
        problem = editor.Remove(edit.index);
        if (problem.Failed() == wasLive)
            Fail(wasLive ? "refused to remove a live entry: " + problem.Reason()
                         : "removed a removed or missing entry");
        if (!problem.Failed())
            expected[static_cast<std::size_t>(edit.index)].removed = true;
        return;
    case EditKind::Count:
        break;
    }
}

// The editor's plan is what it was told, and every live entry's bytes are
// there to be had.
void CheckPlan(const ArchiveEditor& editor, const std::vector<ExpectedEntry>& expected)
{
    const std::vector<ArchiveEditor::PlannedEntry>& planned = editor.Entries();
    if (planned.size() != expected.size())
        Fail("plans " + std::to_string(planned.size()) + " entries, not " + std::to_string(expected.size()));
    for (std::size_t i = 0; i < planned.size(); ++i) {
        const ExpectedEntry& want = expected[i];
        if (planned[i].removed != want.removed || planned[i].name != want.entry.name ||
            planned[i].size != static_cast<std::int32_t>(want.entry.bytes.size()) ||
            planned[i].unknown != want.entry.unknown)
            Fail("plans entry " + std::to_string(i) + " otherwise than told");
        if (want.removed)
            continue;
        const morvek::Result<std::string> bytes = editor.EntryBytes(static_cast<std::int32_t>(i));
        if (!bytes || *bytes != want.entry.bytes)
            Fail("holds other bytes for entry " + std::to_string(i));
    }
}

// The archive at `path` reads back as the live entries of `expected`.
void CheckReadBack(const std::string& path, const std::vector<ExpectedEntry>& expected)
{
    const morvek::Result<morvek::TXArc> archive = morvek::LoadCatalogue(path).catalogue;
    if (!archive || archive->Fault != morvek::CatalogueFault::None)
        Fail("the written archive does not read back");
    std::int32_t index = 0;
    for (const ExpectedEntry& want : expected) {
        if (want.removed)
            continue;
        if (index >= archive->Count() || archive->FileName(static_cast<std::size_t>(index)) != want.entry.name)
            Fail("entry " + std::to_string(index) + " reads back with another name");
        morvek::TMemoryStream stream;
        morvek::Notices notices;
        if (!morvek::ExtractToStream(index, *archive, path, stream, notices) ||
            morvek::AsText(stream.Bytes()) != want.entry.bytes)
            Fail("entry " + std::to_string(index) + " reads back with other bytes");
        ++index;
    }
    if (index != archive->Count())
        Fail("the written archive holds more entries than planned");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kLargestInput)
        return 0;
    const ArchivePlan plan = morvek::fuzz::DecodeArchivePlan(morvek::ByteView(data, size));
    std::vector<ExpectedEntry> expected;
    for (const PlannedArchiveEntry& entry : plan.entries)
        expected.push_back({entry});

    const std::filesystem::path& folder = morvek::fuzz::EmptyScratchFolder();
    const std::string archivePath = (folder / "archive.xarc").string();
    const std::string original = ArchiveBytes(plan.archiveUnknown, expected);
    morvek::fuzz::WriteWholeFile(archivePath, original);

    morvek::Notices notices;
    morvek::Result<ArchiveEditor> editor = ArchiveEditor::Open(archivePath, {.lock = plan.lock}, notices);
    if (!editor)
        Fail("cannot open a well-formed archive: " + editor.Reason());
    std::set<std::string> files{"archive.xarc"};
    for (const ArchiveEdit& edit : plan.edits)
        Apply(*editor, edit, expected, folder, files);
    CheckPlan(*editor, expected);

    const std::string target = plan.overItself ? archivePath : (folder / "new.xarc").string();
    if (const morvek::Result<void> written = editor->WriteTo(target); written.Failed())
        Fail("cannot write the archive: " + written.Reason());
    if (morvek::fuzz::ReadWholeFile(target) != ArchiveBytes(plan.archiveUnknown, expected))
        Fail("the written archive is not the planned one");
    CheckReadBack(target, expected);
    if (plan.overItself) {
        // The archive the editor read is gone: writing again would lose the
        // changes just written.
        if (!editor->WriteTo((folder / "again.xarc").string()).Failed())
            Fail("wrote again over an archive that changed since it was read");
    } else {
        files.insert("new.xarc");
        if (morvek::fuzz::ReadWholeFile(archivePath) != original)
            Fail("the original archive changed");
    }
    if (morvek::fuzz::FolderListing(folder) != std::vector<std::string>(files.begin(), files.end()))
        Fail("files other than the archives and the added ones are left");
    return 0;
}
