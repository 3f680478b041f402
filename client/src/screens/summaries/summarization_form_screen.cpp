/*
 * Collects a summary type, a category and a span of days, and files them with the backend as one
 * request. The two drop-downs carry the codes sent to the server beside the labels shown, while
 * the interval is a read-only field whose clicks and keys open a range picker. request() checks
 * the choices, builds the body and reports the outcome. The screen wraps the form in a titled
 * frame: its main button calls request(), and the form's signals close the screen or mark it busy.
 */
#include "screens/summaries/summarization_form_screen.h"

#include "core/helper_date.h"
#include "screens/summaries/summary_request_options.h"
#include "service/backend.h"
#include "service/summary_rest_service.h"
#include "service/user_message.h"
#include "ui/card.h"
#include "ui/centred_scroll.h"
#include "ui/date_picker.h"
#include "ui/message_bar.h"
#include "ui/text_field.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace opts = summary_request_options;

namespace {

constexpr int kTooManyRequests = 429;

// A drop-down of `codes` shown by their labels; each entry carries its code.
ui::TextField* choiceField(const QString& label, const QStringList& codes, QString (*labelOf)(const QString&),
                           const QString& missing, QWidget* parent) {
    QStringList labels;
    for (const QString& code : codes)
        labels << labelOf(code);
    auto* field = ui::TextField::dropdown(ui::TextField::Variant::Outlined, labels, parent);
    // Labels and codes share their order, so entry i gets code i; chosenCode() reads it back from
    // the current entry, which keeps the request independent of the label's wording.
    for (int i = 0; i < codes.size(); ++i)
        field->comboBox()->setItemData(i, codes[i]);
    field->setLabel(label);
    field->setLabelAlwaysFloating(true);
    field->setValidator([missing](const QString& text) -> std::optional<QString> {
        if (text.isEmpty())
            return missing;
        return std::nullopt;
    });
    return field;
}

QString chosenCode(const ui::TextField* field) {
    return field->comboBox()->currentData().toString();
}

} // namespace

// The interval begins as one instant used for both ends, so intervalText() shows a single date;
// end_ copies start_, which therefore has to stay declared before it.
SummarizationForm::SummarizationForm(ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , type_(choiceField(tr("Summarization Type"), opts::typeCodes(), &opts::typeLabel,
                        tr("Please select a summarization type"), this))
    , category_(choiceField(tr("Category"), opts::categoryCodes(), &opts::categoryLabel,
                            tr("Please select a category"), this))
    , interval_(new ui::TextField(ui::TextField::Variant::Outlined, this))
    , start_(context.clock.now().toLocal())
    , end_(start_) {
    interval_->setLabel(tr("Date interval"));
    interval_->setLabelAlwaysFloating(true);
    interval_->setPrefixIcon(QStringLiteral("date_range"));
    interval_->lineEdit()->setReadOnly(true);
    interval_->lineEdit()->setCursor(Qt::PointingHandCursor);
    // The filter sits on both the field and its inner line edit, because clicks and keys go to
    // whichever of the two is hit or focused.
    interval_->lineEdit()->installEventFilter(this);
    interval_->installEventFilter(this);
    interval_->setAccessibleDescription(tr("Press Enter to choose the days"));
    interval_->setText(intervalText());

    auto* card = new ui::Card(this);
    auto* fields = new QVBoxLayout(card);
    fields->setContentsMargins(card->contentMargins());
    fields->setSpacing(ui::tokens::SpaceM);
    fields->addWidget(new ui::TextLabel(tr("🔎  Summarization Details"), ui::TextRole::Title, card));
    for (ui::TextField* field : {type_, category_, interval_}) {
        field->setParent(card);
        fields->addWidget(field);
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(ui::tokens::SpaceM, ui::tokens::SpaceM, ui::tokens::SpaceM,
                               ui::tokens::SpaceM);
    column->addWidget(card);
    column->addStretch(1);
}

QString SummarizationForm::summarizationType() const {
    return chosenCode(type_);
}

QString SummarizationForm::category() const {
    return chosenCode(category_);
}

void SummarizationForm::setInterval(const QDate& first, const QDate& last) {
    start_ = DateTime::local(first.year(), first.month(), first.day());
    end_ = DateTime::local(last.year(), last.month(), last.day());
    interval_->setText(intervalText());
}

QString SummarizationForm::intervalText() const {
    const QString first = dateUTCToCalendarString(start_.toLocal());
    if (start_ == end_)
        return first;
    return first + QStringLiteral(" - ") + dateUTCToCalendarString(end_.toLocal());
}

ui::DateRangePickerDialog* SummarizationForm::openIntervalPicker() {
    const QDate today = localCalendarDay(context_.clock.now());
    // With today in 2024, the earliest day offered is 1 January 2023; today is the latest.
    picker_ = new ui::DateRangePickerDialog(QDate(today.year() - 1, 1, 1), today,
                                            ui::DateRange{localCalendarDay(start_), localCalendarDay(end_)},
                                            window());
    picker_->setAttribute(Qt::WA_DeleteOnClose);
    picker_->setWindowModality(Qt::WindowModal);
    // The dialog is captured on its own, so the handler reads the one that was accepted even if
    // picker_ has moved on to another. Its deletion on close is deferred to the event loop, and
    // picker_ turns null then.
    connect(picker_, &QDialog::accepted, this, [this, picker = picker_] {
        if (const auto range = picker->selectedRange())
            setInterval(range->start, range->end);
    });
    picker_->open();
    return picker_;
}

bool SummarizationForm::eventFilter(QObject* watched, QEvent* event) {
    const bool click = event->type() == QEvent::MouseButtonRelease;
    bool key = false;
    if (event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        key = k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space;
    }
    // Acts on release for the mouse and on press for Return, Enter and Space. Returning true keeps
    // the event from the field, which has nothing to edit.
    if ((click || key) && (watched == interval_ || watched == interval_->lineEdit())) {
        openIntervalPicker();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SummarizationForm::setRequesting(bool requesting) {
    requesting_ = requesting;
    emit requestingChanged(requesting);
}

void SummarizationForm::request() {
    // Both checks run before the test, so that two missing choices are both marked at once; a
    // single && chain would stop at the first.
    const bool typeOk = type_->validate();
    const bool categoryOk = category_->validate();
    if (requesting_ || !typeOk || !categoryOk)
        return;
    const Json body = summaryRequestBody(start_.toLocal(), end_.toLocal(), category(), summarizationType(),
                                         context_.timeZone.id());
    // Set before the call goes out, so that a second request() returns early and the screen is
    // already busy.
    setRequesting(true);
    context_.backend.insertSummaries(body).then(
        this,
        [this] {
            setRequesting(false);
            // Announced even when the form is hidden by now, because the list has to reload either
            // way.
            context_.events.summaryUpdate.add();
            if (isVisible()) {
                ui::MessageBar::show(this, tr("Summary request has been sent successfully!"),
                                     ui::MessageKind::Success);
                emit closeRequested();
            }
        },
        [this](const RestError& error) {
            setRequesting(false);
            if (!isVisible())
                return;
            // The daily maximum is no failure to try again: the server's words name it.
            const QString text = error.isServiceError() && error.httpStatus == kTooManyRequests
                                     ? userMessage(error)
                                     : tr("Failed to request a new summary. Please try again.");
            ui::MessageBar::show(this, text, ui::MessageKind::Error);
        });
}

SummarizationFormScreen::SummarizationFormScreen(ScreenContext& context, QWidget* parent)
    : FormScreen(context, parent) {
    connect(this, &FormScreen::mainActionTriggered, this, [this] {
        // form_ is read when the button is pressed; it stays null until the frame has run the
        // builder below.
        if (form_) {
            form_->request();
        }
    });
    buildFrame(tr("New Summary"), tr("Request"), [this] {
        form_ = new SummarizationForm(context_);
        QScrollArea* scroll = ui::contentColumnScroll(form_, ui::tokens::SpaceS);
        connect(form_, &SummarizationForm::closeRequested, this, &FormScreen::close);
        // Both the start and the end of a request are passed on, so the screen leaves its busy
        // state after a refusal as well as a success.
        connect(form_, &SummarizationForm::requestingChanged, this, &FormScreen::setBusy);
        return scroll;
    });
}
