#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "ArchiveInput.h"
#include "Commands.h"
#include "StandardOutput.h"
#include "StderrEvents.h"
#include "TerminalText.h"
#include "formats/xarc/XArc.h"

namespace morvek::cli {

namespace {

constexpr std::size_t kFlushAt = std::size_t{1} << 20;

enum class ListForm { Lines, Json, NamesOnly };

struct ListOptions {
    std::string archivePath;
    bool json = false;
    bool null = false;

    ListForm Form() const { return json ? ListForm::Json : null ? ListForm::NamesOnly : ListForm::Lines; }
};

std::string Base64(std::string_view bytes)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < count ? static_cast<std::uint8_t>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= count ? kDigits[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

// A JSON string of valid UTF-8 text.
void AppendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char code[7];
            std::snprintf(code, sizeof code, "\\u%04x", byte);
            out += code;
        } else {
            out += c;
        }
    }
    out += '"';
}

// "key": "text" for UTF-8, else "key_base64": "bytes in Base64".
void AppendJsonText(std::string& out, const char* key, std::string_view text)
{
    out += '"';
    out += key;
    if (IsValidUtf8(text)) {
        out += "\":";
        AppendJsonString(out, text);
    } else {
        out += "_base64\":\"" + Base64(text) + '"';
    }
}

void AppendEntry(std::string& out, ListForm form, const TXArc& archive, std::size_t i)
{
    const std::string_view name = archive.FileName(i);
    const TXArcFileHeader& entry = archive.Entries[i];
    switch (form) {
    case ListForm::NamesOnly:
        out += name;
        out += '\0';
        return;
    case ListForm::Lines:
        out += std::to_string(i) + '\t' + EscapeControlBytes(name) + '\t' + EscapeControlBytes(EntryType(name)) + '\t' +
               std::to_string(entry.Size) + '\t' + std::to_string(entry.Unknown) + '\n';
        return;
    case ListForm::Json:
        out += i == 0 ? "\n{\"index\":" : ",\n{\"index\":";
        out += std::to_string(i) + ',';
        AppendJsonText(out, "name", name);
        out += ',';
        AppendJsonText(out, "type", EntryType(name));
        out += ",\"size\":" + std::to_string(entry.Size) + ",\"unknown\":" + std::to_string(entry.Unknown) + '}';
        return;
    }
}

int RunList(const ListOptions& options, const GlobalOptions& global)
{
    const CommandEvents events(global.logEvents, ConfirmPolicy::AlwaysNo);
    const std::optional<TXArc> archive = ReadCatalogue(options.archivePath);
    if (!archive)
        return 1;

    const ListForm form = options.Form();
    std::string out = form == ListForm::Json ? "[" : "";
    out.reserve(kFlushAt + 4096);
    for (std::size_t i = 0; i < archive->Entries.size() && !StandardOutputFailed(); ++i) {
        AppendEntry(out, form, *archive, i);
        if (out.size() >= kFlushAt) {
            WriteOut(out);
            out.clear();
        }
    }
    if (form == ListForm::Json)
        out += "\n]\n";
    WriteOut(out);
    return 0;
}

}  // namespace

CommandRunner AddListCommand(CLI::App& app, const GlobalOptions& global)
{
    auto options = std::make_shared<ListOptions>();
    auto* command = app.add_subcommand(
        "list", "One line per entry: index, name, type, size, unknown (tab-separated, control bytes as \\t \\n \\xNN)");
    AddArchiveOption(*command, options->archivePath);
    auto* json = command->add_flag("--json", options->json,
                                   "One JSON array of {index, name (or name_base64), type, size, unknown}");
    command->add_flag("-0,--null", options->null, "Only the names, each followed by a NUL byte")->excludes(json);
    return [options, &global] { return RunList(*options, global); };
}

}  // namespace morvek::cli
