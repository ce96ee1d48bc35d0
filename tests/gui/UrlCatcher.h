#pragma once
// Stands in for the desktop's URL handler: keeps what the window asks to
// open (QDesktopServices::setUrlHandler(..., &catcher, "Open")).

#include <QList>
#include <QObject>
#include <QUrl>

namespace morvek::testing {

class UrlCatcher final : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;

public Q_SLOTS:
    void Open(const QUrl& url) { opened.push_back(url); }
};

}  // namespace morvek::testing
