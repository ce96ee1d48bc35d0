#pragma once
// An extractor driven as the window and the command line drive it: replace
// questions go to the installed sink (unless the settings bring their own
// rule), and what each entry has to tell is presented there as soon as the
// entry is done, so a recorder logs it where a person would see it.

#include <string>
#include <utility>

#include "_MyFunc/UserEvents.h"
#include "formats/xarc/Extract.h"

namespace morvek::testing {

class ToldExtractor {
public:
    ToldExtractor(const TXArc& archive, std::string archivePath, const std::string& destination,
                  ExtractSettings settings = {})
        : extractor_(archive, std::move(archivePath), destination, AskingInstalledSink(std::move(settings)))
    {}

    ExtractResult Extract(std::int32_t index)
    {
        ExtractResult result = extractor_.Extract(index);
        Present(result.notices);
        return result;
    }
    void Cancel() { extractor_.Cancel(); }
    bool Cancelled() const { return extractor_.Cancelled(); }

private:
    static ExtractSettings AskingInstalledSink(ExtractSettings settings)
    {
        if (!settings.ask)
            settings.ask = AskInstalledSink();
        return settings;
    }

    EntryExtractor extractor_;
};

}  // namespace morvek::testing
