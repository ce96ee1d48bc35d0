/*
 * Converts paths between byte strings and QString through Qt's file name encoding. It also finds
 * the working folder, builds the settings file path from environment variables, and makes a
 * private temporary folder below Qt's temporary path.
 */
#include "QtPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>

namespace morvek::app {

std::string FromQtPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString ToQtPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string FileNamePart(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

std::string CurrentFolder()
{
    std::error_code ignored;
    // The error_code overload reports a failure without throwing, and the path is then empty.
    return std::filesystem::current_path(ignored).string();
}

std::string SettingsFilePath()
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // An empty XDG_CONFIG_HOME counts as unset; without HOME either, the folder is ./.config.
    std::string folder = configHome && *configHome ? configHome : "";
    if (folder.empty()) {
        const char* home = std::getenv("HOME");
        folder = std::string(home ? home : ".") + "/.config";
    }
    const std::string program = FromQtPath(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    // completeBaseName drops only the last extension, so a program file named tool.bin gives
    // tool.INI.
    return folder + "/" + (program.empty() ? std::string("morvek-extractor") : program) + ".INI";
}

Result<std::unique_ptr<QTemporaryDir>> PrivateTemporaryFolder(const QString& prefix)
{
    using Made = Result<std::unique_ptr<QTemporaryDir>>;
    // Qt names no folder when TMPDIR leads nowhere, which would put ours at
    // the root.
    const QString base = QDir::tempPath();
    if (base.isEmpty() || !QFileInfo(base).isDir())
        return Made::Failure("there is no folder for temporary files (see TMPDIR)");
    // QTemporaryDir replaces the XXXXXX with a unique ending.
    auto made = std::make_unique<QTemporaryDir>(base + QLatin1Char('/') + prefix + QStringLiteral("-XXXXXX"));
    if (!made->isValid())
        return Made::Failure(FromQtPath(made->errorString()));
    return Made(std::move(made));
}

}  // namespace morvek::app
