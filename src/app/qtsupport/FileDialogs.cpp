/*
 * Fills the file dialog interface with Qt's file dialogs. Paths are converted between raw bytes
 * and Qt strings, and filter lists are turned into Qt's form joined by ";;". The open, open-many
 * and folder dialogs use Qt's static helpers and turn an empty answer into none. The save dialog
 * is built by hand so that it can follow the chosen filter's extension and report which filter was
 * picked.
 */
#include "FileDialogs.h"

#include <QFileDialog>
#include <QStringList>

#include <algorithm>

#include "QtPaths.h"
#include "QtText.h"

namespace morvek::app {

namespace {

QStringList QtFilters(const std::vector<std::string>& filters)
{
    QStringList list;
    for (const std::string& filter : filters)
        list << ToQtText(filter);
    return list;
}

}  // namespace

std::optional<std::string> QtFileDialogs::OpenFile(const std::string& start, const std::vector<std::string>& filters)
{
    const QString chosen = QFileDialog::getOpenFileName(parent_, QString(), ToQtPath(start),
                                                        QtFilters(filters).join(QStringLiteral(";;")));
    // Qt returns an empty string when the dialog is cancelled.
    if (chosen.isEmpty())
        return std::nullopt;
    return FromQtPath(chosen);
}

std::vector<std::string> QtFileDialogs::OpenFiles(const std::string& start, const std::vector<std::string>& filters)
{
    const QStringList chosen = QFileDialog::getOpenFileNames(parent_, QString(), ToQtPath(start),
                                                             QtFilters(filters).join(QStringLiteral(";;")));
    std::vector<std::string> paths;
    for (const QString& path : chosen)
        paths.push_back(FromQtPath(path));
    return paths;
}

std::optional<std::string> SuffixOfFilter(const std::string& filter)
{
    const std::size_t open = filter.rfind("(*.");
    const std::size_t close = filter.rfind(')');
    // At least one character must lie between "(*." and ")". For "Bitmap image (*.bmp)" the suffix
    // is the three bytes after "(*.", which are "bmp". In "(*.)", close is open + 3, so it is
    // refused.
    if (open == std::string::npos || close == std::string::npos || close < open + 4)
        return std::nullopt;
    const std::string suffix = filter.substr(open + 3, close - open - 3);
    // A space, wildcard or semicolon means several patterns or any extension, as in "(*.bmp
    // *.dib)", so there is no single suffix.
    if (suffix.find_first_of(" *?;") != std::string::npos)
        return std::nullopt;
    return suffix;
}

std::optional<SaveChoice> QtFileDialogs::SaveFile(const std::string& proposed, const std::vector<std::string>& filters,
                                                  const std::string& defaultSuffix, int filterIndex)
{
    QFileDialog dialog(parent_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(QtFilters(filters));
    // A name typed without an extension gets the one of the filter chosen
    // when the dialog is answered.
    const auto takeSuffixOf = [&](const QString& filter) {
        // toLatin1 reverses ToQtText's Latin-1 mapping, so the filter's bytes come back unchanged.
        // A filter without a single suffix falls back to defaultSuffix.
        dialog.setDefaultSuffix(ToQtText(SuffixOfFilter(filter.toLatin1().toStdString()).value_or(defaultSuffix)));
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, takeSuffixOf);
    // filterIndex is clamped into the list, so an index of 5 with three filters selects the last
    // one.
    const QString first = dialog.nameFilters().value(std::clamp<int>(filterIndex, 0, int(filters.size()) - 1));
    dialog.selectNameFilter(first);
    // The suffix for the filter selected at the start is set here directly.
    takeSuffixOf(first);
    dialog.selectFile(ToQtPath(proposed));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const int filter = static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter()));
    // indexOf gives -1 when the selected filter is not in the list; std::max turns that into 0.
    return SaveChoice{FromQtPath(dialog.selectedFiles().front()), std::max(filter, 0)};
}

std::optional<std::string> QtFileDialogs::ChooseFolder(const std::string& instruction, const std::string& start)
{
    const QString chosen = QFileDialog::getExistingDirectory(parent_, ToQtText(instruction), ToQtPath(start));
    if (chosen.isEmpty())
        return std::nullopt;
    return FromQtPath(chosen);
}

}  // namespace morvek::app
