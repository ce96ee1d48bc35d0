#pragma once
// The preview of an entry's plain bytes: the text view when they read as
// text, else the hex view; the hex view also for any entry on demand.

#include <QStackedWidget>

#include "HexView.h"
#include "TextPreview.h"
#include "_MyFunc/Result.h"
#include "formats/xarc/EntryPages.h"

namespace morvek::app {

class BytesPreview final : public QStackedWidget {
public:
    explicit BytesPreview(QWidget* parent = nullptr);

    // Shows the entry whose bytes `opened` reads; false (and nothing shown)
    // when they could not be reached.
    bool Show(Result<EntryPages> opened, bool asHex);
    void Clear();

    TextPreview* Text() const { return text_; }
    HexView* Hex() const { return hex_; }
    bool ShowsHex() const { return currentWidget() == hex_; }

private:
    TextPreview* text_;
    HexView* hex_;
};

}  // namespace morvek::app
