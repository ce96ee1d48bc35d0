/*
 * Each dialog call records its arguments in public vectors and takes the next answer from a
 * matching public queue. A test fills the queues before driving the window and inspects the
 * vectors afterwards. When a queue runs dry, the dialog counts as cancelled: nullopt for the
 * single-answer calls and an empty list for OpenFiles.
 */
#pragma once
// File dialogs that answer from a script and remember what they were asked.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "qtsupport/FileDialogs.h"

namespace morvek::testing {

class ScriptedDialogs final : public app::FileDialogs {
public:
    std::optional<std::string> OpenFile(const std::string& start, const std::vector<std::string>&) override
    {
        // OpenFile and OpenFiles both append here, so openStarts holds the start folders of both
        // kinds in call order.
        openStarts.push_back(start);
        return Next(openAnswers);
    }
    std::vector<std::string> OpenFiles(const std::string& start, const std::vector<std::string>&) override
    {
        openStarts.push_back(start);
        if (openManyAnswers.empty())
            return {};
        // The front list is copied out before it is popped, so the test's script loses it once it
        // has been used.
        std::vector<std::string> answer = openManyAnswers.front();
        openManyAnswers.pop_front();
        return answer;
    }
    std::optional<app::SaveChoice> SaveFile(const std::string& proposed, const std::vector<std::string>& filters,
                                            const std::string&, int filterIndex) override
    {
        saveProposals.push_back(proposed);
        saveFilterStarts.push_back(filterIndex);
        // Only the latest call's filter list is kept, while proposals and start indices grow with
        // each call. The unnamed third argument is ignored.
        saveFilters = filters;
        return Next(saveAnswers);
    }
    std::optional<std::string> ChooseFolder(const std::string& instruction, const std::string& start) override
    {
        folderInstructions.push_back(instruction);
        folderStarts.push_back(start);
        return Next(folderAnswers);
    }

    std::deque<std::optional<std::string>> openAnswers;
    std::deque<std::vector<std::string>> openManyAnswers;  // for OpenFiles; cancelled once empty
    std::deque<std::optional<app::SaveChoice>> saveAnswers;
    std::deque<std::optional<std::string>> folderAnswers;
    std::vector<std::string> openStarts;
    std::vector<std::string> saveProposals;
    std::vector<std::string> saveFilters;
    std::vector<int> saveFilterStarts;
    std::vector<std::string> folderInstructions;
    std::vector<std::string> folderStarts;

private:
    // A queued nullopt cancels just that one call and the next answer waits for the following
    // call. An empty queue cancels every call until the test refills it.
    template <class T> static std::optional<T> Next(std::deque<std::optional<T>>& answers)
    {
        if (answers.empty())
            return std::nullopt;
        std::optional<T> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

}  // namespace morvek::testing
