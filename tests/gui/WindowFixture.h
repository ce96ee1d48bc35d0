#pragma once
// A real main window with scripted dialogs, recorded user events and its
// own settings folder, plus archive-building helpers.

#include <gtest/gtest.h>

#include <QApplication>
#include <QItemSelectionModel>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "ScriptedDialogs.h"
#include "WindowAccess.h"
#include "fixtures/XArcBuilder.h"
#include "support/RecordingEvents.h"
#include "support/TempDir.h"

namespace morvek::testing {

using namespace morvek::fixtures;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1);
        form = std::make_unique<app::TForm1>(Dialogs());
    }
    void TearDown() override { form.reset(); }

    // The dialogs the window asks; scripted unless a test wants the real ones.
    virtual app::FileDialogs& Dialogs() { return dialogs; }

    // The window's controls and state.
    app::TForm1::TestAccess Ui() const { return {*form}; }

    // Lets queued work (the coalesced selection handler) run.
    static void Settle() { QApplication::processEvents(); }

    std::string WriteArchive(const std::vector<XArcFixtureEntry>& entries, const std::string& name = "a.xarc")
    {
        const std::string path = dir_ / name;
        WriteFile(path, BuildXArc(entries));
        return path;
    }

    void Open(const std::string& path)
    {
        dialogs.openAnswers.push_back(path);
        Ui().Open1()->trigger();
        Settle();
    }

    // Selects exactly these rows (display order) as one action.
    void SelectRows(std::initializer_list<int> rows)
    {
        QItemSelection selection;
        for (int row : rows)
            selection.select(Ui().Model().index(row, 0), Ui().Model().index(row, 3));
        Ui().ListView1()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        Settle();
    }

    std::string Panel(int index) const { return Ui().StatusPanel(index)->text().toStdString(); }
    std::string Caption(QLabel* label) const { return label->text().toLatin1().toStdString(); }
    std::string RowName(int row) const { return Ui().Model().index(row, 0).data().toString().toLatin1().toStdString(); }
    // The settings file is named after the program.
    std::string SettingsPath() const
    {
        const std::string program = QCoreApplication::applicationFilePath().toStdString();
        return (config_.Path() / (std::filesystem::path(program).filename().string() + ".INI")).string();
    }

    TempDir dir_;
    TempDir config_;
    RecordingEvents events;
    ScriptedDialogs dialogs;
    std::unique_ptr<app::TForm1> form;
};

}  // namespace morvek::testing
