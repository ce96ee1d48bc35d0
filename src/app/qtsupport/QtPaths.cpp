#include "QtPaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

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
    return std::filesystem::current_path(ignored).string();
}

std::string SettingsFilePath()
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string folder = configHome && *configHome ? configHome : "";
    if (folder.empty()) {
        const char* home = std::getenv("HOME");
        folder = std::string(home ? home : ".") + "/.config";
    }
    const std::string program = FromQtPath(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    return folder + "/" + (program.empty() ? std::string("morvek-extractor") : program) + ".INI";
}

}  // namespace morvek::app
