/*
 * Shows entry information in a read-only, non-wrapping monospaced text, with an optional details
 * button. ShowText stores the raw text and the details function, and shows the button only when
 * that function is set. Each click calls ShowDetails, which runs the function again and replaces
 * the view with the stored text, a blank line and the details. Repeated clicks therefore replace
 * the details rather than stack them.
 */
#include "InfoTab.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "_MyFunc/UserEvents.h"
#include "qtsupport/QtText.h"

namespace morvek::app {

namespace {
// The texts use CR LF between lines, as the labels and message boxes do.
QString AsPlainText(const std::string& text)
{
    // ShownText is applied first, then each CR LF pair becomes a single line feed.
    QString shown = ToQtText(ShownText(text));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}
}  // namespace

InfoTab::InfoTab(QWidget* parent)
    : QWidget(parent),
      text_(new QPlainTextEdit(this)),
      detailsButton_(new QPushButton(this))
{
    setObjectName(QStringLiteral("InfoTab"));
    text_->setObjectName(QStringLiteral("InfoText"));
    text_->setAccessibleName(QStringLiteral("Entry information"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    detailsButton_->setToolTip(QStringLiteral("Shift: bone rows in hex, Ctrl: as floats"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(detailsButton_, 0, Qt::AlignLeft);
    layout->addWidget(text_, 1);
    connect(detailsButton_, &QPushButton::clicked, this, [this] { ShowDetails(); });
    // The button stays hidden until ShowText receives a details function.
    detailsButton_->hide();
}

void InfoTab::ShowText(const std::string& text, const QString& detailsCaption, std::function<std::string()> details)
{
    shown_ = text;
    details_ = std::move(details);
    text_->setPlainText(AsPlainText(text));
    detailsButton_->setText(detailsCaption);
    // Set from whether the function is callable, so Clear, which passes none, hides the button.
    detailsButton_->setVisible(static_cast<bool>(details_));
}

void InfoTab::ShowDetails()
{
    if (details_)
        text_->setPlainText(AsPlainText(shown_) + QStringLiteral("\n\n") + AsPlainText(details_()));
}

QString InfoTab::Text() const
{
    return text_->toPlainText();
}

}  // namespace morvek::app
