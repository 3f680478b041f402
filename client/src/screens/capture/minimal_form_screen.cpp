/*
 * Shows the form of a capture window and turns its fields into one message for another window. The
 * constructor lays out a scrolling form above a fixed bar with the Save button; a click, Enter on
 * that button and submitting the source or tags field all lead to saveForm(). That method
 * validates the text, packs the fields and passes them to the callback given at construction. The
 * first paint also arranges for the button to take the focus.
 */
#include "screens/capture/minimal_form_screen.h"

#include "core/capture_message.h"
#include "core/date_time.h"
#include "core/helper_date.h"
#include "core/helper_text.h"
#include "ui/button.h"
#include "ui/text_field.h"
#include "ui/theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A field without a hint, such as the source, is left with the default one.
ui::TextField* makeField(const QString& label, const QString& hint, int maxLines, QWidget* parent) {
    auto* field = maxLines == 1 ? new ui::TextField(ui::TextField::Variant::Borderless, parent)
                                : new ui::TextField(ui::TextField::Variant::Borderless, 1, maxLines, parent);
    field->setLabel(label);
    field->setLabelAlwaysFloating(true);
    if (!hint.isEmpty())
        field->setHint(hint);
    return field;
}

} // namespace

// `invokeMethod` may be empty: saveForm() checks it before the call, and then a save only
// validates. `highlight` without a value starts the text field empty.
MinimalFormPage::MinimalFormPage(const std::optional<QString>& highlight, MethodCall invokeMethod,
                                 QWidget* parent)
    : QWidget(parent)
    , m_invokeMethod(std::move(invokeMethod)) {
    auto* form = new QWidget;
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(16, 16, 16, 16);
    formLayout->setSpacing(16);

    m_source = makeField(QStringLiteral("Source (Optional)"), {}, 1, form);
    m_source->setPrefixIcon(QStringLiteral("link"));
    m_highlight = makeField(QStringLiteral("Highlighted Text"),
                            QStringLiteral("Paste or type your highlight here..."), 2, form);
    setHighlight(highlight);
    m_highlight->setValidator([](const QString& text) -> std::optional<QString> {
        if (text.trimmed().isEmpty())
            return QStringLiteral("Highlight text cannot be empty!");
        return std::nullopt;
    });
    m_comment =
        makeField(QStringLiteral("Comment (Optional)"), QStringLiteral("Add your thoughts..."), 3, form);
    m_tags = makeField(QStringLiteral("Tags (comma-separated)"),
                       QStringLiteral("Add tags separated by comma..."), 1, form);
    for (ui::TextField* field : {m_source, m_highlight, m_comment, m_tags})
        formLayout->addWidget(field);
    formLayout->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidget(form);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() turns on the widget's background fill, so this has to come after
    // it. With both fills off, the surface drawn in paintEvent() shows through.
    form->setAutoFillBackground(false);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* bar = new QWidget;
    m_bar = bar;
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 8, 16, 16);
    m_save = new ui::Button(QStringLiteral("Save"), ui::ButtonKind::Raised, bar);
    m_save->setFocusPolicy(Qt::StrongFocus);
    // Sends the button's key presses through eventFilter() first, which is where Enter is handled.
    m_save->installEventFilter(this);
    barLayout->addStretch(1);
    barLayout->addWidget(m_save);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll, 1);
    layout->addWidget(bar);

    connect(m_save, &QAbstractButton::clicked, this, &MinimalFormPage::saveForm);
    // Only the two single-line fields are connected; submitting the highlight or comment field is
    // not tied to saving.
    connect(m_source, &ui::TextField::submitted, this, &MinimalFormPage::saveForm);
    connect(m_tags, &ui::TextField::submitted, this, &MinimalFormPage::saveForm);
}

void MinimalFormPage::setSource(const std::optional<QString>& source) {
    m_source->setText(source.value_or(QString()));
}

void MinimalFormPage::setHighlight(const std::optional<QString>& highlight) {
    m_highlight->setText(highlight.value_or(QString()));
}

// std::exchange returns the old flag while setting it, so only the first paint schedules the focus
// change; later repaints leave the user's focus alone. The zero timer moves the change out of the
// paint event into the event loop.
void MinimalFormPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ui::color(ui::tokens::Surface));
    // A hairline sets the bottom bar apart from the form.
    painter.fillRect(QRect(0, m_bar->y(), width(), 1), ui::color(ui::tokens::Outline));
    // Focus goes to Save once the window is on screen, so Enter or Space saves the clipboard text.
    if (!std::exchange(m_firstFrameSeen, true))
        QTimer::singleShot(0, this, [this] { m_save->setFocus(Qt::OtherFocusReason); });
}

bool MinimalFormPage::eventFilter(QObject* watched, QEvent* event) {
    // A button takes Space by itself; Enter on the focused Save saves too.
    if (watched == m_save && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            saveForm();
            // Consumes the key, so the button does not handle the same press as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Blank highlight text stops here and no message goes out. Otherwise the date is the moment of
// saving, not that of the capture, and the tags leave as the one string typed, commas included,
// without being split here.
void MinimalFormPage::saveForm() {
    if (!m_highlight->validate())
        return;
    CaptureFields fields;
    // The content is a plain string, so a missing value becomes an empty one; the optional fields
    // below keep the difference.
    fields.content = fromControllerText(m_highlight->text()).value_or(QString());
    fields.createdDate = dateUTCToISOString(DateTime::now());
    fields.source = fromControllerText(m_source->text());
    fields.comment = fromControllerText(m_comment->text());
    fields.tags = fromControllerText(m_tags->text());
    if (m_invokeMethod)
        m_invokeMethod(0, QStringLiteral("method_name"), captureMessage(fields));
}
