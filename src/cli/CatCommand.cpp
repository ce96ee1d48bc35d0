#include <memory>

#include "ArchiveInput.h"
#include "Commands.h"
#include "EntrySelection.h"
#include "StandardOutput.h"
#include "StderrEvents.h"
#include "_MyFunc/Errors.h"
#include "formats/xarc/Extract.h"

namespace morvek::cli {

namespace {

struct CatOptions {
    std::string archivePath;
    OneEntry entry;
};

// Entry bytes on their way to stdout; a failed write ends the copy.
class StandardOutputStream final : public TStream {
public:
    std::size_t Read(void*, std::size_t) override { return 0; }
    void Write(const void* buffer, std::size_t count) override
    {
        WriteOut({static_cast<const char*>(buffer), count});
        if (StandardOutputFailed())
            throw EWriteError();
    }
    std::int64_t Seek(std::int64_t, SeekOrigin) override { return 0; }
    std::int64_t Size() override { return 0; }
};

int RunCat(const CatOptions& options, const GlobalOptions& global)
{
    const CommandEvents events(global.logEvents, ConfirmPolicy::AlwaysNo);
    const std::optional<TXArc> archive = ReadCatalogue(options.archivePath);
    if (!archive)
        return 1;
    const std::optional<std::int32_t> index = ChooseEntry(*archive, options.entry);
    if (!index)
        return 1;
    StandardOutputStream out;
    try {
        return ExtractToStream(*index, *archive, options.archivePath, out) ? 0 : 1;
    } catch (const EWriteError&) {
        return 1;  // reported once the command is done
    }
}

}  // namespace

CommandRunner AddCatCommand(CLI::App& app, const GlobalOptions& global)
{
    auto options = std::make_shared<CatOptions>();
    auto* command = app.add_subcommand("cat", "Write an entry's bytes to stdout");
    AddArchiveOption(*command, options->archivePath);
    AddOneEntryOptions(*command, options->entry);
    return [options, &global] { return RunCat(*options, global); };
}

}  // namespace morvek::cli
