#pragma once
// The preview of an entry's plain bytes: the text view when they read as
// text, else the hex view; the hex view also for any entry on demand.

#include <QStackedWidget>

#include <cstdint>
#include <string>

#include "HexView.h"
#include "TextPreview.h"
#include "formats/xarc/XArc.h"

namespace morvek::app {

class BytesPreview final : public QStackedWidget {
public:
    explicit BytesPreview(QWidget* parent = nullptr);

    // Shows entry `index`; false (and nothing shown) when its bytes cannot
    // be reached.
    bool Show(const std::string& archivePath, const TXArc& archive, std::int32_t index, bool asHex);
    void Clear();

    TextPreview* Text() const { return text_; }
    HexView* Hex() const { return hex_; }
    bool ShowsHex() const { return currentWidget() == hex_; }

private:
    TextPreview* text_;
    HexView* hex_;
};

}  // namespace morvek::app
