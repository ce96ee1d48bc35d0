#pragma once
// File dialogs that are always cancelled, for benchmarks that drive the
// window without anyone to answer.

#include <optional>
#include <string>
#include <vector>

#include "qtsupport/FileDialogs.h"

namespace morvek::bench {

class NoDialogs final : public app::FileDialogs {
public:
    std::optional<std::string> OpenFile(const std::string&, const std::vector<std::string>&) override { return {}; }
    std::vector<std::string> OpenFiles(const std::string&, const std::vector<std::string>&) override { return {}; }
    std::optional<app::SaveChoice> SaveFile(const std::string&, const std::vector<std::string>&, const std::string&,
                                            int) override
    {
        return {};
    }
    std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override { return {}; }
};

}  // namespace morvek::bench
