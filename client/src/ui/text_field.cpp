/*
 * Puts a frame, a floating label, an optional icon and an error line around one Qt editor: a combo
 * box, a plain text edit or a line edit. The constructor creates that editor, and later code
 * reaches it through editor() or by testing which pointer is set. Text changes arrive in
 * onTextEdited() and focus changes in eventFilter(); these steer the animated values float_ and
 * focus_ between 0 and 1, from which paintEvent() blends positions, widths and colours. The height
 * depends on label, error and line count, so changes to these call updateGeometry().
 */
#include "ui/text_field.h"

#include "ui/animation.h"
#include "ui/icon.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

namespace ui {
namespace {

// Set on the text document and counted again wherever the width, height or first line of the
// multi-line editor is worked out, so that measured and shown text agree.
constexpr int DocumentMargin = 2;

// Editors draw no frame and no background of their own: the field paints both.
void makeTransparent(QWidget* editor, const TextFieldStyle& style) {
    // Children are drawn over the field, so the label at rest shows only because the editor has no
    // fill. updateVisibleLines() measures with the font set here.
    QPalette p = editor->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, style.text);
    p.setColor(QPalette::PlaceholderText, style.hint);
    editor->setPalette(p);
    editor->setFont(textFont(style.textSize));
}

// Counts the lines the text takes once wrapped to width, by laying out each paragraph on its own.
// An empty paragraph still counts as one, so "a", an empty line and "b" give 3, and a trailing
// line break adds a line.
int linesOf(const QString& text, const QFont& f, qreal width) {
    int lines = 0;
    for (const QString& paragraph : text.split(QChar::LineFeed)) {
        QTextLayout layout(paragraph, f);
        layout.beginLayout();
        int count = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++count;
        }
        layout.endLayout();
        lines += qMax(1, count);
    }
    return qMax(1, lines);
}

} // namespace

TextField::TextField(Variant variant, QWidget* parent)
    : TextField(variant, 1, 1, parent) {}

TextField::TextField(Variant variant, int minLines, int maxLines, QWidget* parent)
    : TextField(variant, minLines, maxLines, nullptr, parent) {}

TextField* TextField::dropdown(Variant variant, const QStringList& choices, QWidget* parent) {
    return new TextField(variant, 1, 1, &choices, parent);
}

// The other constructors end here. The bounds are corrected first: at least one line, and no
// maximum below the minimum, so 0 and 0 become 1 and 1, and 3 and 2 become 3 and 3.
TextField::TextField(Variant variant, int minLines, int maxLines, const QStringList* choices, QWidget* parent)
    : QWidget(parent)
    , variant_(variant)
    , minLines_(qMax(1, minLines))
    , maxLines_(qMax(qMax(1, minLines), maxLines))
    , style_(TextFieldStyle::defaults())
    , float_(new AnimatedValue(0, tokens::DurationShort, this))
    , focus_(new AnimatedValue(0, tokens::DurationShort, this)) {
    // Makes Qt repaint when the pointer enters or leaves, which paintEvent() needs for its hover
    // colour.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Comes before the calls below, which reach through editor() and need it to exist;
    // visibleLines_ in turn must be set before placeEditor() asks for the height.
    createEditor(choices);
    visibleLines_ = minLines_;
    connect(float_, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
    connect(focus_, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
    refreshFloat();
    placeEditor();
}

TextField::~TextField() = default;

void TextField::createEditor(const QStringList* choices) {
    QWidget* editor = nullptr;
    if (choices) {
        combo_ = new QComboBox(this);
        combo_->setFrame(false);
        // Filled before the signal is connected, so the first item becoming current does not count
        // as an edit.
        combo_->addItems(*choices);
        // The field draws the frame and the arrow; the box only shows the chosen text. There is
        // nothing to type, so the label stays above.
        combo_->setStyleSheet(
            QStringLiteral("QComboBox { border: none; background: transparent; padding: 0; }"
                           "QComboBox::drop-down { border: none; width: %1px; }"
                           "QComboBox::down-arrow { image: none; }"
                           "QComboBox QAbstractItemView { background: %2; color: %3; border: 1px solid %4;"
                           " selection-background-color: %5; selection-color: %3; outline: none; }")
                .arg(style_.iconSize + style_.iconGap)
                .arg(color(tokens::Surface).name(), style_.text.name(), style_.outline.name(),
                     color(tokens::SurfaceVariant).name()));
        combo_->setCursor(Qt::PointingHandCursor);
        alwaysFloating_ = true;
        connect(combo_, &QComboBox::currentTextChanged, this, &TextField::onTextEdited);
        // On Linux a combo box's accessible name is its current text; its label comes from a label whose
        // buddy it is.
        comboLabel_ = new QLabel(this);
        comboLabel_->hide();
        comboLabel_->setBuddy(combo_);
        editor = combo_;
    } else if (maxLines_ > 1) {
        plain_ = new QPlainTextEdit(this);
        plain_->setFrameShape(QFrame::NoFrame);
        plain_->setTabChangesFocus(true);
        plain_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        plain_->document()->setDocumentMargin(DocumentMargin);
        plain_->viewport()->setAutoFillBackground(false);
        // A slim bar without arrows: the field scrolls only past its maximum number of lines.
        plain_->verticalScrollBar()->setStyleSheet(
            QStringLiteral(
                "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
                "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 16px; }"
                "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
                .arg(style_.outline.name()));
        connect(plain_, &QPlainTextEdit::textChanged, this, &TextField::onTextEdited);
        editor = plain_;
    } else {
        line_ = new QLineEdit(this);
        line_->setFrame(false);
        line_->setTextMargins(0, 0, 0, 0);
        connect(line_, &QLineEdit::textChanged, this, &TextField::onTextEdited);
        // Only the single-line editor reports submitted(); Return in the multi-line one starts a
        // new line.
        connect(line_, &QLineEdit::returnPressed, this, [this] { emit submitted(text()); });
        editor = line_;
    }
    makeTransparent(editor, style_);
    editor->installEventFilter(this);
    setFocusProxy(editor);
}

QWidget* TextField::editor() const {
    if (combo_)
        return combo_;
    if (plain_)
        return plain_;
    return line_;
}

QString TextField::text() const {
    if (combo_)
        return combo_->currentText();
    return plain_ ? plain_->toPlainText() : line_->text();
}

// The editors emit their change signals during these calls, so the guard lets onTextEdited() tell
// text set by code from typing and skip validation. A changed text is still announced by
// textChanged(). A dropdown only takes a text that is among its choices; another one leaves the
// selection as it is.
void TextField::setText(const QString& text) {
    const QScopedValueRollback guard(settingText_, true);
    if (combo_)
        combo_->setCurrentText(text);
    else if (plain_)
        plain_->setPlainText(text);
    else
        line_->setText(text);
}

void TextField::setLabel(const QString& label) {
    label_ = label;
    describeEditor();
    refreshHint();
    // A borderless field keeps room above its text only while it has a label, so the editor may
    // have to move.
    placeEditor();
    updateGeometry();
    update();
}

void TextField::setHint(const QString& hint) {
    hint_ = hint;
    refreshHint();
}

void TextField::setAccessibleLabel(const QString& name) {
    accessibleLabel_ = name;
    describeEditor();
}

void TextField::setPrefixIcon(const QString& iconName) {
    icon_ = iconName;
    placeEditor();
    update();
}

void TextField::setLabelAlwaysFloating(bool always) {
    alwaysFloating_ = always;
    refreshFloat();
}

// Without a validator, or when it returns nothing or an empty string, the field counts as valid
// and an error shown before is cleared.
bool TextField::validate() {
    std::optional<QString> error;
    if (validator_)
        error = validator_(text());
    setErrorText(error.value_or(QString()));
    return error_.isEmpty();
}

void TextField::setErrorText(const QString& error) {
    if (error == error_)
        return;
    error_ = error;
    describeEditor();
    updateGeometry();
    update();
}

void TextField::describeEditor() {
    const QString name = label_.isEmpty() ? accessibleLabel_ : label_;
    editor()->setAccessibleName(name);
    if (comboLabel_)
        comboLabel_->setText(name);
    editor()->setAccessibleDescription(error_);
}

void TextField::setFieldStyle(const TextFieldStyle& style) {
    style_ = style;
    // The font has to be in place before the lines are counted with it.
    makeTransparent(editor(), style_);
    updateVisibleLines();
    updateGeometry();
    update();
}

// All three editors report here, for typing as well as setText(). textChanged() goes out last, so
// a listener finds the error and the line count already up to date.
void TextField::onTextEdited() {
    refreshFloat();
    refreshHint();
    updateVisibleLines();
    if (validateOnChange_ && !settingText_)
        validate();
    emit textChanged(text());
}

// Tells where the label belongs, while float_ holds where it is drawn on the way there. An empty
// label counts as floating, which lets the hint show at once.
bool TextField::floating() const {
    return alwaysFloating_ || label_.isEmpty() || !text().isEmpty() || editor()->hasFocus();
}

void TextField::refreshFloat() {
    float_->animateTo(floating() ? 1.0 : 0.0);
    refreshHint();
}

// The hint shares the label's resting place, so it only shows once the label has moved up.
void TextField::refreshHint() {
    const QString shown = floating() ? hint_ : QString();
    if (combo_)
        combo_->setPlaceholderText(shown);
    else if (plain_)
        plain_->setPlaceholderText(shown);
    else
        line_->setPlaceholderText(shown);
}

void TextField::updateVisibleLines() {
    if (!plain_)
        return;
    // The editor's own width: its viewport is only resized once it is shown.
    const qreal width =
        plain_->width() - 2 * plain_->frameWidth() - 2 * DocumentMargin - plain_->cursorWidth();
    // The floor of 40 keeps a field that has no real width yet from counting far too many lines.
    const int lines = linesOf(text(), plain_->font(), qMax<qreal>(width, 40));
    const int visible = qBound(minLines_, lines, maxLines_);
    // Set before the early return: with a maximum of 5, going from 5 to 6 lines leaves visible at
    // 5 but now needs the scroll bar.
    plain_->setVerticalScrollBarPolicy(lines > maxLines_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (visible == visibleLines_)
        return;
    visibleLines_ = visible;
    // The new height can bring resizeEvent() back here; at the same width the count is then
    // unchanged and the early return ends the round.
    placeEditor();
    updateGeometry();
}

int TextField::labelHeight() const {
    return QFontMetrics(textFont(style_.labelSize)).height();
}

int TextField::editorHeight() const {
    const QFontMetrics fm(textFont(style_.textSize));
    if (combo_)
        return qMax(fm.height() + 4, combo_->minimumSizeHint().height());
    if (!plain_)
        return fm.height() + 4;
    // With 3 visible lines and a line spacing of 20 this is 60 + 4 + 2 = 66.
    return visibleLines_ * fm.lineSpacing() + 2 * DocumentMargin + 2;
}

int TextField::topInset() const {
    // The label floats centred on the top border, so half of it needs room above the box: 8 pixels
    // for a label 16 high.
    if (variant_ == Variant::Outlined)
        return labelHeight() / 2;
    // A borderless field has no room above it to keep free without a label: its text then lines up with
    // a title beside it.
    return label_.isEmpty() ? 0 : labelHeight() + tokens::SpaceXS;
}

int TextField::boxHeight() const {
    return editorHeight() + (variant_ == Variant::Outlined ? 2 * style_.paddingV : 2);
}

int TextField::errorHeight() const {
    return error_.isEmpty() ? 0 : tokens::SpaceXS + QFontMetrics(textFont(style_.errorSize)).height();
}

QRectF TextField::boxRect() const {
    // A pen draws half its width on either side of the line. Insetting by half the focused width
    // keeps the sides from being cut off, and using it without focus too keeps the box from
    // shifting.
    const qreal half = style_.focusedBorderWidth / 2.0;
    return QRectF(half, topInset(), width() - 2 * half, boxHeight());
}

int TextField::textLeft() const {
    const int pad = variant_ == Variant::Outlined ? style_.paddingH : 0;
    return pad + (icon_.isEmpty() ? 0 : style_.iconSize + style_.iconGap);
}

// Has to run again when the label, icon, line count or width changes, since the editor is placed
// by hand and no layout does it.
void TextField::placeEditor() {
    const int right = variant_ == Variant::Outlined ? style_.paddingH : 0;
    const int top = topInset() + (variant_ == Variant::Outlined ? style_.paddingV : 1);
    editor()->setGeometry(textLeft(), top, qMax(0, width() - textLeft() - right), editorHeight());
}

QSize TextField::sizeHint() const {
    return {240, topInset() + boxHeight() + errorHeight()};
}

QSize TextField::minimumSizeHint() const {
    return {textLeft() + 60, sizeHint().height()};
}

void TextField::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The editor gets its new width first, because updateVisibleLines() wraps the text to it.
    placeEditor();
    updateVisibleLines();
}

void TextField::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

bool TextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool in = event->type() == QEvent::FocusIn;
        focus_->animateTo(in ? 1.0 : 0.0);
        refreshFloat();
        emit focusChanged(in);
    }
    return QWidget::eventFilter(watched, event);
}

void TextField::paintLabel(QPainter& p, const QRectF& box, const QColor& color) {
    const qreal t = float_->value();
    const QFontMetricsF restMetrics(textFont(style_.textSize));
    // The resting label lies where typed text would: centred in a one-line editor, on the first
    // line of a multi-line one.
    const qreal restY =
        editor()->y() + (!plain_ ? (editor()->height() - restMetrics.height()) / 2 : DocumentMargin);
    const QPointF rest(textLeft(), restY);
    const QPointF up(variant_ == Variant::Outlined ? style_.paddingH : 0,
                     variant_ == Variant::Outlined ? box.top() - labelHeight() / 2.0 : 0);
    // Size and position move together with t: a text size of 16 and a label size of 12 give 14
    // halfway up.
    const qreal size = style_.textSize + (style_.labelSize - style_.textSize) * t;
    QFont f = textFont(qRound(size));
    p.setFont(f);
    p.setPen(color);
    const QPointF at = rest + (up - rest) * t;
    p.drawText(QRectF(at, QSizeF(width() - at.x(), QFontMetricsF(f).height())), Qt::AlignLeft | Qt::AlignTop,
               label_);
}

void TextField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(tokens::DisabledOpacity);

    const bool hasError = !error_.isEmpty();
    const qreal focus = focus_->value();
    const QColor rest = underMouse() && isEnabled() ? style_.outlineHover : style_.outline;
    const QColor accent = hasError ? style_.error : mix(rest, style_.focused, focus);
    const QRectF box = boxRect();

    if (variant_ == Variant::Outlined) {
        // The floating label sits in a gap cut out of the top border.
        QRegion clip(rect());
        if (!label_.isEmpty() && float_->value() > 0.0) {
            // The gap opens as the label rises: for a label 60 wide it is 68 at the top and 34
            // halfway, with 4 spare pixels at each side once fully open.
            const int gap = qRound((QFontMetrics(textFont(style_.labelSize)).horizontalAdvance(label_) + 8) *
                                   float_->value());
            clip -= QRect(style_.paddingH - 4, 0, gap, topInset() * 2);
        }
        // The clip must be gone before the label is drawn, as it would cut the label out of its
        // own gap.
        p.save();
        p.setClipRegion(clip);
        const qreal widthPx = style_.borderWidth + (style_.focusedBorderWidth - style_.borderWidth) * focus;
        p.setPen(QPen(accent, widthPx));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, style_.radius, style_.radius);
        p.restore();
    }

    if (!icon_.isEmpty()) {
        const int x = variant_ == Variant::Outlined ? style_.paddingH : 0;
        const QFontMetrics fm(textFont(style_.textSize));
        // The icon stays beside the first line however tall the field grows: in a multi-line
        // editor at y 10 with a line spacing of 20, the centre is 10 + 2 + 10 = 22.
        const qreal firstLineCenter =
            editor()->y() + (!plain_ ? editor()->height() / 2.0 : DocumentMargin + fm.lineSpacing() / 2.0);
        const QRectF iconRect(x, firstLineCenter - style_.iconSize / 2.0, style_.iconSize, style_.iconSize);
        Icon::paint(p, iconRect, icon_, hasError ? style_.error : style_.icon);
    }

    if (combo_) {
        // The style sheet hides the box's own arrow and keeps iconSize + iconGap free at the
        // right, where this one goes.
        const QRect e = editor()->geometry();
        Icon::paint(p,
                    QRectF(e.right() - style_.iconSize, e.center().y() - style_.iconSize / 2.0,
                           style_.iconSize, style_.iconSize),
                    QStringLiteral("arrow_drop_down"), hasError ? style_.error : style_.icon);
    }

    if (!label_.isEmpty()) {
        const QColor labelColor = hasError ? style_.error : mix(style_.label, style_.focused, focus);
        paintLabel(p, box, labelColor);
    }

    if (hasError) {
        // Drawn without wrapping, in the strip that errorHeight() added to the size hint.
        p.setFont(textFont(style_.errorSize));
        p.setPen(style_.error);
        const int x = variant_ == Variant::Outlined ? style_.paddingH : 0;
        p.drawText(QRectF(x, box.bottom() + tokens::SpaceXS, width() - x, errorHeight()),
                   Qt::AlignLeft | Qt::AlignTop, error_);
    }
}

} // namespace ui
