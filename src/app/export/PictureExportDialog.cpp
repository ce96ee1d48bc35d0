/*
 * Builds the "Export pictures" dialog: a folder row (a line edit plus a Browse button that asks
 * FileDialogs for a folder), a format list and two check boxes, all preset from the choices passed
 * in. The OK button follows the folder text and is enabled only while that text holds more than
 * blanks. Choices reads the widgets back into a PictureExportChoices. It maps the format list's
 * row through kFormats, so the list's items and kFormats must stay in the same order.
 */
#include "PictureExportDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <optional>

#include "qtsupport/FileDialogs.h"
#include "qtsupport/QtPaths.h"

namespace morvek::app {

namespace {

// The formats in the order the list offers them.
constexpr PictureFormat kFormats[] = {PictureFormat::Png, PictureFormat::Jpeg, PictureFormat::Bmp};

// A format missing from kFormats falls back to row 0 (PNG), so the list always starts on a row;
// Bmp, for example, gives row 2.
int FormatRow(PictureFormat format)
{
    for (int row = 0; row < static_cast<int>(std::size(kFormats)); ++row)
        if (kFormats[row] == format)
            return row;
    return 0;
}

}  // namespace

PictureExportDialog::PictureExportDialog(const PictureExportChoices& start, FileDialogs& dialogs, QWidget* parent)
    : QDialog(parent),
      dialogs_(dialogs)
{
    setObjectName(QStringLiteral("PictureExportDialog"));
    setWindowTitle(QStringLiteral("Export pictures"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // This must run before the folder text is preset, because it creates folder_ and connects its
    // textChanged.
    form->addRow(QStringLiteral("&Folder:"), BuildFolderRow());
    format_ = new QComboBox(this);
    format_->setObjectName(QStringLiteral("Format"));
    // The item order must match kFormats, since Choices indexes kFormats by the current row.
    format_->addItems({QStringLiteral("PNG"), QStringLiteral("JPEG"), QStringLiteral("BMP")});
    form->addRow(QStringLiteral("F&ormat:"), format_);
    layout->addLayout(form);
    mipmaps_ = new QCheckBox(QStringLiteral("All &mipmap levels"), this);
    mipmaps_->setToolTip(QStringLiteral("A TM picture drawn with all its mipmap levels beside each other"));
    allImages_ = new QCheckBox(QStringLiteral("All &TM images"), this);
    allImages_->setToolTip(QStringLiteral("Every numbered image of a TM entry; otherwise its first image only"));
    layout->addWidget(mipmaps_);
    layout->addWidget(allImages_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The presets come only after ok_ exists: setting the folder text emits textChanged, whose
    // handler reaches ok_.
    folder_->setText(ToQtPath(start.folder));
    format_->setCurrentIndex(FormatRow(start.settings.format));
    mipmaps_->setChecked(start.settings.mipmaps);
    allImages_->setChecked(start.settings.allImages);
    // Called directly because setting an empty start folder on an empty edit emits no textChanged,
    // and OK would otherwise stay enabled.
    FollowFolderText();
    // The width is fixed at 480 and the height is the layout's preferred one.
    resize(480, sizeHint().height());
}

QWidget* PictureExportDialog::BuildFolderRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    folder_ = new QLineEdit(row);
    folder_->setObjectName(QStringLiteral("Folder"));
    auto* browse = new QPushButton(QStringLiteral("&Browse ..."), row);
    layout->addWidget(folder_, 1);
    layout->addWidget(browse);
    connect(folder_, &QLineEdit::textChanged, this, [this] { FollowFolderText(); });
    connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
    return row;
}

void PictureExportDialog::Browse()
{
    const std::optional<std::string> chosen =
        dialogs_.ChooseFolder("Choose destination folder", FromQtPath(folder_->text()));
    // A cancelled chooser leaves the typed folder as it was.
    if (chosen)
        folder_->setText(ToQtPath(*chosen));
}

void PictureExportDialog::FollowFolderText()
{
    // A folder of only spaces counts as empty.
    ok_->setEnabled(!folder_->text().trimmed().isEmpty());
}

PictureExportChoices PictureExportDialog::Choices() const
{
    PictureExportChoices choices;
    choices.folder = FromQtPath(folder_->text());
    // currentIndex is -1 when the list has no current item; clamping it to 0 picks PNG rather than
    // indexing before the array.
    choices.settings.format = kFormats[std::max(0, format_->currentIndex())];
    choices.settings.mipmaps = mipmaps_->isChecked();
    choices.settings.allImages = allImages_->isChecked();
    return choices;
}

}  // namespace morvek::app
