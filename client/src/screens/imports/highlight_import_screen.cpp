/*
 * Shows one highlights file as a form whose body follows the stages of a HighlightImportFlow.
 * buildContent() creates the flow, wires its signals and starts it; from then on showStage() picks
 * the spinner, the error or the preview for each stage. previewPage() turns the dry run's report
 * into labels and cards and also makes the progress bar, so progress_ is null until the first
 * Preview. The main button only calls the flow's import(), and the flow's imported signal closes
 * the screen.
 */
#include "screens/imports/highlight_import_screen.h"

#include "core/helper_date.h"
#include "screens/imports/import_texts.h"
#include "screens/settings/settings_parts.h"
#include "ui/app_bar.h"
#include "ui/button.h"
#include "ui/card.h"
#include "ui/centred_scroll.h"
#include "ui/icon_button.h"
#include "ui/message_bar.h"
#include "ui/navigation.h"
#include "ui/painted_text_card.h"
#include "ui/radio_button.h"
#include "ui/state_view.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QFileInfo>
#include <QVBoxLayout>

namespace {

// The server lists at most this many problems.
constexpr int kListedProblems = 20;

ui::TextLabel* label(const QString& text, ui::TextRole role, QWidget* parent) {
    auto* result = new ui::TextLabel(text, role, parent);
    result->setWordWrap(true);
    result->setAccessibleName(text);
    return result;
}

// A bordered card holding one label per line.
ui::Card* linesCard(const QString& name, const QStringList& lines, ui::TextRole role, QWidget* parent) {
    ui::Card* card = settings_parts::borderedCard(parent);
    card->setAccessibleName(name);
    QVBoxLayout* column = settings_parts::cardColumn(card);
    column->setSpacing(ui::tokens::SpaceS);
    for (const QString& line : lines) {
        column->addWidget(label(line, role, card));
    }
    return card;
}

// One passage of the preview: its text, then where it is from and its day.
ui::PaintedTextCard* passageCard(const ImportReport::Passage& passage, QWidget* parent) {
    auto* card = new ui::PaintedTextCard(parent);
    card->addText(passage.content, ui::TextRole::Body);
    // toLocal() comes first so that the day is the reader's own: 23:30 UTC is already the next day
    // at UTC+2.
    const QString day = dateUTCToCalendarString(passage.createdDate.toLocal());
    // The two-argument arg() fills both places in one pass, so a source title that contains "%2"
    // stays as it is. Without a source the line is the day alone.
    card->addText(passage.source ? QStringLiteral("%1 · %2").arg(*passage.source, day) : day,
                  ui::TextRole::Small);
    card->setAccessibleName(passage.content.left(80));
    return card;
}

} // namespace

HighlightImportScreen::HighlightImportScreen(ScreenContext& context, QString path, QWidget* parent)
    : FormScreen(context, parent)
    , path_(std::move(path)) {
    setAccessibleName(tr("Import highlights"));
    // The button can exist before buildContent() has made the flow, hence the null check.
    connect(this, &FormScreen::mainActionTriggered, this, [this] {
        if (flow_) {
            flow_->import();
        }
    });
    buildFrame(tr("Import highlights"), tr("Import"), [this] { return buildContent(); });
    if (!flow_) {
        setBusy(true); // nothing to import before the preview
    }
}

QStringList HighlightImportScreen::fileFilters() {
    return {tr("Highlights files (*.txt *.json *.csv)"), tr("Clippings files (*.txt)"), tr("JSON (*.json)"),
            tr("CSV (*.csv)"), tr("All files (*)")};
}

// Runs once the form wants its body, which may be after the constructor has returned. The view is
// handed to the caller, while the flow is a child of this screen.
QWidget* HighlightImportScreen::buildContent() {
    view_ = new ui::StateView;
    view_->setLoadingText(tr("Reading %1 …").arg(QFileInfo(path_).fileName()));
    flow_ = new HighlightImportFlow(context_, path_, this);
    connect(flow_, &HighlightImportFlow::stageChanged, this, &HighlightImportScreen::showStage);
    connect(view_, &ui::StateView::retryRequested, flow_, &HighlightImportFlow::start);
    connect(flow_, &HighlightImportFlow::uploadProgress, this, [this](qint64 sent, qint64 total) {
        // There is no bar before the first Preview, and a total of zero or less gives no share to
        // show.
        if (!progress_ || total <= 0) {
            return;
        }
        if (sent >= total) {
            progress_->setRange(0, 0); // sent: the server stores them now
            return;
        }
        // QProgressBar counts in int; kilobytes keep 64 MiB in range.
        progress_->setRange(0, int(total / 1024) + 1);
        // For 64 MiB the range is 0 to 65537 and half the file sent gives 32768. The extra 1 keeps
        // the maximum above zero for a file under 1 KiB, since a range of 0 to 0 means "busy".
        progress_->setValue(int(sent / 1024));
    });
    connect(flow_, &HighlightImportFlow::importFailed, this,
            [this](const QString& message) { ui::MessageBar::show(this, message, ui::MessageKind::Error); });
    connect(flow_, &HighlightImportFlow::imported, this, [this](const QString& message) {
        ui::MessageBar::show(this, message, ui::MessageKind::Success);
        close();
    });
    // Started last, so that view_ and the connections are in place for the first stage change.
    flow_->start();
    return view_;
}

// The usual path is Reading, Checking, Preview, Importing, Imported. A failed import leads from
// Importing back to Preview, and a retry leads from Failed to the start again.
void HighlightImportScreen::showStage(HighlightImportFlow::Stage stage) {
    using Stage = HighlightImportFlow::Stage;
    switch (stage) {
    case Stage::Reading:
    case Stage::Checking:
        setBusy(true);
        view_->showLoading();
        return;
    case Stage::Failed:
        // Stays busy because there is nothing to import; the way on is the view's retry.
        setBusy(true);
        view_->showError(flow_->failure());
        return;
    case Stage::Preview:
        // Preview also follows a failed import, so this undoes the lock that Importing set.
        setLeavingEnabled(true);
        setBusy(false);
        // Comes after setBusy(false) so that canImport() has the last word: a file of duplicates
        // alone leaves the button off, while 0 new highlights with 2 notes turns it on.
        mainButton()->setEnabled(flow_->canImport());
        // progress_ doubles as the mark that the page exists. After a failed import the same page
        // is kept and only its bar is hidden.
        if (!progress_) {
            view_->setContent(previewPage());
            view_->showContent();
        }
        progress_->setVisible(false);
        return;
    case Stage::Importing:
        // Leaving now would not stop the server storing the file, only hide whether it did.
        setLeavingEnabled(false);
        setBusy(true);
        // An endless bar until the first uploadProgress brings numbers.
        progress_->setRange(0, 0);
        progress_->setVisible(true);
        return;
    case Stage::Imported:
        progress_->setVisible(false);
        return;
    }
}

// Cancel and the back arrow both leave the screen, so they are switched together.
void HighlightImportScreen::setLeavingEnabled(bool enabled) {
    cancelButton()->setEnabled(enabled);
    appBar()->backButton()->setEnabled(enabled);
}

QWidget* HighlightImportScreen::previewPage() {
    const ImportReport& report = flow_->report();
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(ui::tokens::SpaceM, ui::tokens::SpaceL, ui::tokens::SpaceM,
                               ui::tokens::SpaceL);
    column->setSpacing(ui::tokens::SpaceS);

    // Made hidden at the top of the page; showStage() shows it while importing.
    progress_ = new ui::LinearProgress(page);
    progress_->setAccessibleName(tr("Import progress"));
    progress_->setVisible(false);
    column->addWidget(progress_);
    column->addWidget(label(flow_->fileName(), ui::TextRole::Headline, page));
    column->addWidget(label(tr("%1 with %2.")
                                .arg(import_texts::formatName(report.format),
                                     import_texts::counted(report.records, tr("record"), tr("records"))),
                            ui::TextRole::Secondary, page));
    column->addWidget(
        linesCard(tr("What the import adds"), import_texts::previewCounts(report), ui::TextRole::Body, page));

    if (!report.errors.isEmpty()) {
        column->addSpacing(ui::tokens::SpaceM);
        column->addWidget(label(tr("Problems in the file"), ui::TextRole::Title, page));
        QStringList problems;
        for (const ImportReport::Problem& problem : report.errors) {
            problems << import_texts::problem(problem);
        }
        // A full list of 20 cannot tell whether more problems exist, so exactly 20 also gets this
        // line, while 19 does not.
        if (problems.size() >= kListedProblems) {
            problems << tr("Only the first %1 problems are listed.").arg(kListedProblems);
        }
        column->addWidget(linesCard(tr("Problems in the file"), problems, ui::TextRole::Secondary, page));
    }

    if (!report.preview.isEmpty()) {
        column->addSpacing(ui::tokens::SpaceM);
        column->addWidget(label(tr("The first passages it adds"), ui::TextRole::Title, page));
        for (const ImportReport::Passage& passage : report.preview) {
            column->addWidget(passageCard(passage, page));
        }
    }
    column->addStretch(1);
    // As wide as the Settings page it is opened from: quotes read better in a column than across a screen.
    return ui::centredScroll(page, settings_parts::kMinPageWidth, settings_parts::kMaxPageWidth);
}

void openHighlightImport(ScreenContext& context, const QWidget* from, const QString& path) {
    navigation::openOverWindow(from, new HighlightImportScreen(context, path));
}
