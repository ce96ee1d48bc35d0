#pragma once
// Paths as the window keeps them (raw bytes, as the core does) and as Qt
// shows them, and the few places the window needs: file names are bytes on
// Linux, so no byte may be lost either way.

#include <memory>
#include <string>

#include "_MyFunc/Result.h"

class QString;
class QTemporaryDir;

namespace morvek::app {

std::string FromQtPath(const QString& path);
QString ToQtPath(const std::string& path);

// The last part of a path, without its folders.
std::string FileNamePart(const std::string& path);

// The process's working folder; empty when it cannot be told.
std::string CurrentFolder();

// The settings file: the program file's name with ".INI", in the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config).
std::string SettingsFilePath();

// A new folder only this user may enter, below the folder for temporary
// files, named `prefix` and a unique ending; removed with what it holds
// when it goes. The reason when none can be made.
Result<std::unique_ptr<QTemporaryDir>> PrivateTemporaryFolder(const QString& prefix);

}  // namespace morvek::app
