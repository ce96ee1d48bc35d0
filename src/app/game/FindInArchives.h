#pragma once
// View -> "Find in all archives ..." (Ctrl+Shift+F): entries found by name
// (the filter's patterns) or by content (a text's bytes, as UTF-8 and on
// request as UTF-16LE) in every archive of the game folder open, or in the
// archive open when no folder is. The search runs on a worker thread; its
// matches are listed as they are found, in the order of the archives and
// their entries, until it is done or stopped. Enter or a double-click on a
// match asks the window for its entry.

#include <QObject>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDockWidget;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace morvek::app {

class GameFolderPane;
class OpenedArchive;

class FindInArchives final : public QObject {
    Q_OBJECT

public:
    enum class Looking { ForNames, ForContent };

    // Adds the action to `menu` and the pane to `window`, below its parts
    // and hidden until the action shows it.
    FindInArchives(QMenu& menu, const GameFolderPane& game, const OpenedArchive& archive, QMainWindow& window);
    // A search still running is stopped.
    ~FindInArchives() override;

    QAction* Action() const { return action_; }
    QDockWidget* Dock() const { return dock_; }

    // Starts a search for the text in the box as chosen; one running stops.
    void Start();
    void Stop();
    bool Searching() const { return worker_.joinable(); }

    // --- controls, for the window's tests ---------------------------------------
    QLineEdit* TextBox() const { return text_; }
    QComboBox* LookingFor() const { return looking_; }
    QCheckBox* MatchCase() const { return matchCase_; }
    QCheckBox* Utf16() const { return utf16_; }
    QPushButton* FindButton() const { return find_; }
    QPushButton* StopButton() const { return stop_; }
    QTreeWidget* Results() const { return results_; }
    QLabel* Summary() const { return summary_; }

Q_SIGNALS:
    // A person chose this match: entry `entry` of the archive at `path`.
    void matchChosen(const std::string& path, std::int32_t entry);

private:
    struct Searched {
        std::string shownAs;  // the archive as the pane names it
        std::string path;
    };
    // What the worker hands over: a match, or an archive it could not search.
    struct Found {
        std::size_t archive;
        std::int32_t entry = -1;  // -1: the archive could not be searched
        std::string name;
        std::int64_t size = 0;
        std::optional<std::uint64_t> offset;
        std::string context;  // a line around a content match; the reason for an archive
    };
    struct Request {
        std::string text;
        Looking looking = Looking::ForNames;
        bool matchCase = false;
        bool utf16 = false;
    };

    void BuildPane(QMainWindow& window);
    void ShowPane();
    std::vector<Searched> ArchivesToSearch() const;
    void Search(const Request& request);
    void SearchArchive(std::size_t index, const Request& request);
    // Hands a find over to the window's thread; false once enough are.
    bool HandOver(Found found);
    // Lists what the worker found since the last time, and says how far it is.
    void TakeFound();
    void Chosen(QTreeWidgetItem* item);

    const GameFolderPane& game_;
    const OpenedArchive& archive_;
    QAction* action_ = nullptr;
    QDockWidget* dock_ = nullptr;
    QLineEdit* text_ = nullptr;
    QComboBox* looking_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QCheckBox* utf16_ = nullptr;
    QPushButton* find_ = nullptr;
    QPushButton* stop_ = nullptr;
    QTreeWidget* results_ = nullptr;
    QLabel* summary_ = nullptr;
    QTimer* taking_ = nullptr;

    std::vector<Searched> searched_;  // the archives of the search running or last run
    std::thread worker_;
    std::atomic<bool> stopAsked_ = false;
    std::mutex mutex_;  // guards the five below
    std::vector<Found> found_;
    std::size_t handedOver_ = 0;  // matches, of this search
    std::size_t archivesDone_ = 0;
    bool finished_ = false;
    bool tooMany_ = false;
    std::size_t matches_ = 0;  // listed so far, by the window's thread
};

}  // namespace morvek::app
