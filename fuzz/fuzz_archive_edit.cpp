// The archive editor and the catalogue writer: an archive written by the
// fixture writers, then additions, replacements, renames and removals taken
// from the input, then the archive written over itself or as a new file. The
// editor takes exactly the changes it should (every change to a live entry
// but renames onto names it refuses; none to a removed or missing entry),
// plans what it was told, and the written file is byte for byte the archive
// of the planned entries: names, sizes, Unknown figures and bytes, in order,
// and it reads back so. An original written elsewhere stays as it was, and
// no temporary file stays behind. Then the same changes as steps, taken
// back and made again across saves, hold what they held at each point.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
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

// What a plan holds, by name: bytes and Unknown figure. Steps taken back
// across a save may bring entries back in another order, never other ones.
using Holdings = std::map<std::string, std::pair<std::string, std::int32_t>>;

Holdings HoldingsOf(const ArchiveEditor& editor)
{
    Holdings held;
    for (std::size_t i = 0; i < editor.Entries().size(); ++i) {
        const ArchiveEditor::PlannedEntry& entry = editor.Entries()[i];
        if (entry.removed)
            continue;
        const morvek::Result<std::string> bytes = editor.EntryBytes(static_cast<std::int32_t>(i));
        if (!bytes)
            Fail("cannot read the planned bytes of entry " + std::to_string(i) + ": " + bytes.Reason());
        if (!held.emplace(entry.name, std::pair{*bytes, entry.unknown}).second)
            Fail("plans two entries named " + entry.name);
    }
    return held;
}

bool NamesDiffer(const ArchiveEditor& editor)
{
    std::set<std::string> names;
    for (const ArchiveEditor::PlannedEntry& entry : editor.Entries())
        if (!names.insert(entry.name).second)
            return false;
    return true;
}

// The same changes again, each as a step, taken back, made again and saved
// in between as the input's Unknown figures say: after each of these the
// plan holds what it held at that point of the history, and a save writes
// it.
void CheckHistory(const std::filesystem::path& folder, const std::string& original, const ArchivePlan& plan)
{
    const std::string archivePath = (folder / "history.xarc").string();
    morvek::fuzz::WriteWholeFile(archivePath, original);
    morvek::Notices notices;
    morvek::Result<ArchiveEditor> opened = ArchiveEditor::Open(archivePath, {}, notices);
    if (!opened)
        Fail("cannot open a well-formed archive: " + opened.Reason());
    ArchiveEditor& editor = *opened;
    // Entries of one name cannot be told apart by it; the editor never
    // makes such, but an archive may hold them.
    if (!NamesDiffer(editor)) {
        std::filesystem::remove(archivePath);
        return;
    }
    std::vector<Holdings> points{HoldingsOf(editor)};
    std::size_t at = 0;
    for (const ArchiveEdit& edit : plan.edits) {
        const auto index = static_cast<std::size_t>(edit.index);
        const bool live = edit.index >= 0 && index < editor.Entries().size() && !editor.Entries()[index].removed;
        const std::string name = live ? editor.Entries()[index].name : std::string();
        Holdings next = points[at];
        const std::size_t doneBefore = editor.DoneSteps().size();
        editor.BeginStep("step");
        morvek::Result<void> problem;
        switch (edit.kind) {
        case EditKind::AddBytes:
        case EditKind::AddFile:
            problem = editor.AddBytes(edit.name, edit.bytes, edit.unknown);
            if (!problem.Failed())
                next[StoredName(edit.name)] = {edit.bytes, edit.unknown};
            break;
        case EditKind::ReplaceWithBytes:
        case EditKind::ReplaceWithFile:
            problem = editor.ReplaceWithBytes(edit.index, edit.bytes);
            if (!problem.Failed())
                next[name].first = edit.bytes;
            break;
        case EditKind::Rename:
            problem = editor.Rename(edit.index, edit.name);
            if (!problem.Failed() && StoredName(edit.name) != name) {
                next[StoredName(edit.name)] = next[name];
                next.erase(name);
            }
            break;
        case EditKind::Remove:
            problem = editor.Remove(edit.index);
            if (!problem.Failed())
                next.erase(name);
            break;
        case EditKind::Count:
            break;
        }
        editor.EndStep();
        if (editor.DoneSteps().size() > doneBefore) {
            points.resize(at + 1);
            points.push_back(std::move(next));
            ++at;
        }
        const unsigned moves = static_cast<unsigned>(edit.unknown);
        for (unsigned undo = moves & 3; undo > 0 && at > 0; --undo, --at)
            if (!editor.Undo())
                Fail("cannot take back a step");
        if ((moves & 4) && at + 1 < points.size()) {
            if (!editor.Redo())
                Fail("cannot make a step again");
            ++at;
        }
        if (HoldingsOf(editor) != points[at])
            Fail("the plan holds other entries than at this point of the history");
        if (moves & 8) {
            const morvek::Result<ArchiveEditor::AfterSave> saved = editor.SaveAndCarryOn(archivePath);
            if (!saved || *saved != ArchiveEditor::AfterSave::CarriedOn)
                Fail("cannot save and carry on: " + (saved ? std::string("read back") : saved.Reason()));
            if (editor.HasChanges() || HoldingsOf(editor) != points[at])
                Fail("the saved archive holds other entries than the plan did");
        }
    }
    while (at > 0) {
        if (!editor.Undo())
            Fail("cannot take back a step");
        if (HoldingsOf(editor) != points[--at])
            Fail("taken back, the plan holds other entries than at that point of the history");
    }
    if (editor.Undo())
        Fail("took back more steps than were made");
    const std::string written = (folder / "history-back.xarc").string();
    if (const morvek::Result<void> problem = editor.WriteTo(written); problem.Failed())
        Fail("cannot write the archive taken back: " + problem.Reason());
    morvek::Result<ArchiveEditor> reread = ArchiveEditor::Open(written, {}, notices);
    if (!reread || HoldingsOf(*reread) != points.front())
        Fail("all taken back, the archive written holds other entries than the one opened");
    std::filesystem::remove(written);
    std::filesystem::remove(archivePath);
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
    CheckHistory(folder, original, plan);
    if (morvek::fuzz::FolderListing(folder) != std::vector<std::string>(files.begin(), files.end()))
        Fail("the steps and saves left files behind");
    return 0;
}
