/*
 * Takes the chosen entries out of an archive into a folder. An EntryExtractor reads a copy of the
 * catalogue on EntryRun's worker thread, while its questions and notices go through the run's
 * events to the window's thread. Each ExtractResult is counted into an ExtractionSummary, which
 * ShowSummary later turns into a non-modal dialog. CanTakeOut is the check made before a run, and
 * it turns away entries whose bytes exist only as unsaved edits.
 */
#include "EntryExtraction.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "EntryRun.h"
#include "_MyFunc/UserEvents.h"
#include "qtsupport/QtPaths.h"
#include "qtsupport/QtText.h"

namespace morvek::app {

namespace {

void Count(ExtractionSummary& summary, std::string_view fileName, const ExtractResult& result)
{
    // Failed entries are counted in `failed` and also listed in `problems`. Refused ones are only
    // listed, so "refused or failed" in the summary is `problems.size()`.
    switch (result.outcome) {
    case ExtractOutcome::Written:
        ++summary.written;
        break;
    case ExtractOutcome::Declined:
        ++summary.skipped;
        break;
    case ExtractOutcome::Failed:
        ++summary.failed;
        [[fallthrough]];
    case ExtractOutcome::Refused:
        // An empty reason is shown as "refused".
        summary.problems.emplace_back(std::string(fileName), result.reason.empty() ? "refused" : result.reason);
        break;
    case ExtractOutcome::Cancelled:
        summary.cancelled = true;
        break;
    }
}

QString SummaryText(const ExtractionSummary& summary)
{
    QString text = QStringLiteral("%1 written, %2 skipped, %3 refused or failed")
                       .arg(summary.written)
                       .arg(summary.skipped)
                       .arg(summary.problems.size());
    if (summary.cancelled)
        text += QStringLiteral(" (cancelled)");
    return text;
}

QString ProblemList(const ExtractionSummary& summary)
{
    QString list;
    for (const auto& [name, reason] : summary.problems)
        list += ToQtText(name) + QStringLiteral(": ") + ToQtText(reason) + QLatin1Char('\n');
    return list;
}

}  // namespace

bool EntryExtraction::CanTakeOut(const OpenedArchive& archive, const std::vector<std::int32_t>& entries)
{
    if (std::none_of(entries.begin(), entries.end(),
                     [&archive](std::int32_t entry) { return archive.Edits().HoldsUnsavedBytes(entry); }))
        return true;
    Beep();
    ShowMessage("Added, replaced and imported entries can be taken out once the archive is saved.");
    return false;
}

ExtractionSummary EntryExtraction::Run(const std::vector<std::int32_t>& entries, const std::string& folder,
                                       const ExtractSettings& settings, bool stopAtFailure)
{
    std::int64_t totalBytes = 0;
    for (std::int32_t entry : entries)
        totalBytes += std::max(0, archive_.Entries[static_cast<std::size_t>(entry)].Size);

    EntryRun run(dialogParent_);
    ExtractSettings asking = settings;
    // Questions from the extractor go through the run's events, so they appear on the window's
    // thread while the worker waits.
    asking.ask = AskThrough(run.Events());
    EntryExtractor extractor(archive_, archivePath_, folder, asking);
    ExtractionSummary summary;
    // Both lambdas hold `extractor` by reference. This works because run.Run returns only after
    // the worker has finished.
    const RunProgress progress{QStringLiteral("Extracting"), entries.size(), totalBytes,
                               [&extractor] { extractor.Cancel(); }, [&extractor] { return extractor.BytesCopied(); }};
    // The summary belongs to the worker until it has finished.
    run.Run(progress, [&](std::atomic<std::size_t>& done) {
        for (std::int32_t entry : entries) {
            const ExtractResult result = extractor.Extract(entry);
            Present(result.notices, run.Events());
            Count(summary, archive_.FileName(static_cast<std::size_t>(entry)), result);
            // Counted after the summary is updated, so the dialog's entry count never runs ahead
            // of the summary.
            ++done;
            // On cancel or on an early stop, the remaining entries are neither tried nor counted.
            if (result.outcome == ExtractOutcome::Cancelled)
                break;
            if (stopAtFailure && result.outcome == ExtractOutcome::Failed) {
                summary.stoppedBy = result.reason;
                break;
            }
        }
    });
    return summary;
}

void EntryExtraction::ShowSummary(const ExtractionSummary& summary, std::size_t entries, const std::string& folder,
                                  QWidget* parent, const char* title)
{
    // A single entry that was simply written needs no dialog. One that failed is listed in
    // problems, so the dialog shows.
    if (entries <= 1 && summary.problems.empty() && summary.skipped == 0 && !summary.cancelled)
        return;
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("ExtractionSummary"));
    // Non-modal and returns at once; the dialog frees itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QString::fromUtf8(title));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(SummaryText(summary), dialog));
    if (!summary.problems.empty()) {
        auto* list = new QPlainTextEdit(ProblemList(summary), dialog);
        list->setObjectName(QStringLiteral("Problems"));
        list->setReadOnly(true);
        list->setLineWrapMode(QPlainTextEdit::NoWrap);
        layout->addWidget(list);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QPushButton* open = buttons->addButton(QStringLiteral("Open folder"), QDialogButtonBox::ActionRole);
    // `folder` is copied into the lambda because the dialog outlives this call.
    QObject::connect(open, &QPushButton::clicked, dialog,
                     [folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(ToQtPath(folder))); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    layout->addWidget(buttons);
    // Taller only when there is a problem list to show.
    dialog->resize(520, summary.problems.empty() ? 120 : 320);
    dialog->show();
}

}  // namespace morvek::app
