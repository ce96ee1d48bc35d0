/*
 * Formats one archive entry per call in the form chosen by ListForm. The JSON form only makes a
 * valid array when ListOpening, every AppendListEntry and ListClosing are written out in that
 * order.
 */
#include "ListText.h"

#include "JsonText.h"
#include "TerminalText.h"

namespace morvek::cli {

const char* ListOpening(ListForm form)
{
    return form == ListForm::Json ? "[" : "";
}

const char* ListClosing(ListForm form)
{
    return form == ListForm::Json ? "\n]\n" : "";
}

void AppendListEntry(std::string& out, ListForm form, const TXArc& archive, std::size_t i, bool first)
{
    const std::string_view name = archive.FileName(i);
    const TXArcFileHeader& entry = archive.Entries[i];
    switch (form) {
    case ListForm::NamesOnly:
        out += name;
        out += '\0';
        return;
    case ListForm::Lines:
        // The name and type go through EscapeControlBytes so that a tab or newline inside a name
        // cannot break the columns or the line.
        out += std::to_string(i) + '\t' + EscapeControlBytes(name) + '\t' + EscapeControlBytes(EntryType(name)) + '\t' +
               std::to_string(entry.Size) + '\t' + std::to_string(entry.Unknown) + '\n';
        return;
    case ListForm::Json:
        // Each object starts on its own line, with a comma before every one but the first.
        // ListClosing then ends the last line and the array, so two entries give
        // "[\n{...},\n{...}\n]\n".
        out += first ? "\n{\"index\":" : ",\n{\"index\":";
        out += std::to_string(i) + ',';
        AppendJsonText(out, "name", name);
        out += ',';
        AppendJsonText(out, "type", EntryType(name));
        out += ",\"size\":" + std::to_string(entry.Size) + ",\"unknown\":" + std::to_string(entry.Unknown) + '}';
        return;
    }
}

}  // namespace morvek::cli
