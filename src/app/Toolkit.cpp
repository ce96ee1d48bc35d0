/*
 * Provides the Qt versions of the desktop services the window asks for: message boxes, the Yes/No
 * question, the beep, the key state and the open, save and folder dialogs. Each dialog gives back
 * its answer as an optional, which is empty when the user cancels. Paths pass between raw byte
 * strings and Qt strings through FromQtPath and ToQtPath. SettingsFilePath builds the settings
 * file's location from environment variables and the program file's name.
 */
#include "Toolkit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

#include <cstdlib>

namespace morvek::app {

namespace {

QString ToQt(const std::string& text)
{
    // Messages carry raw bytes from archives: Latin-1 shows every byte.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Qt takes several filters as one string with ";;" between them; SaveFile splits the joined string
// again to get a list.
QString JoinFilters(const std::vector<std::string>& filters)
{
    QStringList list;
    for (const std::string& filter : filters)
        list << QString::fromStdString(filter);
    return list.join(QStringLiteral(";;"));
}

}  // namespace

void QtUserEvents::Beep()
{
    QApplication::beep();
}

void QtUserEvents::ShowMessage(const std::string& text)
{
    QMessageBox::information(parent_, QApplication::applicationDisplayName(), ToQt(text));
}

bool QtUserEvents::Confirm(const std::string& title, const std::string& question)
{
    return QMessageBox::question(parent_, ToQt(title), ToQt(question), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

bool QtUserEvents::IsKeyDown(Key key)
{
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    // Only Shift is tested by name; any other key is answered with the Control modifier.
    return held.testFlag(key == Key::Shift ? Qt::ShiftModifier : Qt::ControlModifier);
}

std::optional<std::string> QtFileDialogs::OpenFile(const std::string& start, const std::vector<std::string>& filters)
{
    // Qt returns an empty string when the dialog is cancelled, which becomes no answer.
    const QString chosen = QFileDialog::getOpenFileName(parent_, QString(), ToQtPath(start), JoinFilters(filters));
    if (chosen.isEmpty())
        return std::nullopt;
    return FromQtPath(chosen);
}

std::optional<SaveChoice> QtFileDialogs::SaveFile(const std::string& proposed, const std::vector<std::string>& filters,
                                                  const std::string& defaultSuffix)
{
    QFileDialog dialog(parent_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(JoinFilters(filters).split(QStringLiteral(";;")));
    dialog.setDefaultSuffix(QString::fromStdString(defaultSuffix));
    dialog.selectFile(ToQtPath(proposed));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // indexOf gives -1 when the selected filter is not among the filters, and std::max turns that
    // into 0, the first filter.
    const int filter = static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter()));
    return SaveChoice{FromQtPath(dialog.selectedFiles().front()), std::max(filter, 0)};
}

std::optional<std::string> QtFileDialogs::ChooseFolder(const std::string& instruction, const std::string& start)
{
    const QString chosen = QFileDialog::getExistingDirectory(parent_, QString::fromStdString(instruction), ToQtPath(start));
    if (chosen.isEmpty())
        return std::nullopt;
    return FromQtPath(chosen);
}

std::string FromQtPath(const QString& path)
{
    // encodeName converts to the local 8-bit file-name encoding, the same encoding decodeName
    // reads back.
    return QFile::encodeName(path).toStdString();
}

QString ToQtPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string SettingsFilePath()
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // An XDG_CONFIG_HOME that is set but empty counts as unset.
    std::string folder = configHome && *configHome ? configHome : "";
    if (folder.empty()) {
        const char* home = std::getenv("HOME");
        // Without HOME the folder becomes "./.config", relative to the working directory.
        folder = std::string(home ? home : ".") + "/.config";
    }
    const std::string program = FromQtPath(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    // completeBaseName drops only the last suffix, so "tool.v2.bin" gives "tool.v2.INI"; an empty
    // name falls back to a fixed one.
    return folder + "/" + (program.empty() ? std::string("morvek-extractor") : program) + ".INI";
}

}  // namespace morvek::app
