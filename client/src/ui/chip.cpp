/*
 * Paints a rounded label and reports clicks on it and on its close icon as two signals. closeRect
 * places the icon and textRect gives the text what is left, for painting and for the optional
 * label child alike. The text is drawn by paintEvent or, when selectable, by that child; syncLabel
 * copies text, font, colour and geometry to it and so has to run whenever one of them changes. Two
 * animated values carry the selection and hover fades.
 */
#include "ui/chip.h"

#include "ui/accessibility.h"
#include "ui/animation.h"
#include "ui/icon.h"
#include "ui/paint_helpers.h"
#include "ui/theme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>

namespace ui {

Chip::Chip(const QString& text, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , style_(ChipStyle::defaults())
    , selection_(new AnimatedValue(0, tokens::DurationShort, this))
    , hover_(new AnimatedValue(0, tokens::DurationShort, this)) {
    installAccessibleFactory();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The fade recolours the text as well, and a label child does not take its colour from this
    // widget's painting, so it is updated at each step.
    connect(selection_, &AnimatedValue::valueChanged, this, [this] {
        syncLabel();
        update();
    });
    connect(hover_, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
}

void Chip::setText(const QString& text) {
    text_ = text;
    syncLabel();
    updateGeometry();
    update();
}

void Chip::setClosable(bool closable) {
    closable_ = closable;
    syncLabel();
    updateGeometry();
    update();
}

void Chip::setSelected(bool selected) {
    // isSelected answers with the new state at once; only the look fades.
    selected_ = selected;
    selection_->animateTo(selected ? 1.0 : 0.0);
}

void Chip::setChipStyle(const ChipStyle& style) {
    style_ = style;
    syncLabel();
    updateGeometry();
    update();
}

QSize Chip::sizeHint() const {
    int w =
        2 * style_.paddingH + QFontMetrics(textFont(style_.textSize, style_.bold)).horizontalAdvance(text_);
    // Adds the icon and its gap and halves the right padding: with padding 12, text 40, icon 16
    // and gap 4, the width goes from 64 to 78.
    if (closable_)
        w += style_.iconSize + tokens::SpaceXS - style_.paddingH / 2;
    return {w, style_.height};
}

QRect Chip::closeRect() const {
    if (!closable_)
        return {};
    const int x = width() - style_.paddingH / 2 - style_.iconSize;
    return {x, (height() - style_.iconSize) / 2, style_.iconSize, style_.iconSize};
}

void Chip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // The target reaches 4 pixels past the icon on each side, so a 16-pixel icon answers over 24
    // pixels.
    if (closable_ && closeRect().adjusted(-4, -4, 4, 4).contains(event->position().toPoint()))
        emit closeClicked();
    else
        emit clicked();
}

void Chip::requestClose() {
    if (closable_)
        emit closeClicked();
}

void Chip::connectNotify(const QMetaMethod& signal) {
    QWidget::connectNotify(signal);
    // Until one of these is connected the chip keeps QWidget's default of no focus, so Tab skips
    // it.
    if (signal == QMetaMethod::fromSignal(&Chip::clicked) ||
        signal == QMetaMethod::fromSignal(&Chip::closeClicked))
        setFocusPolicy(Qt::TabFocus);
}

void Chip::keyPressEvent(QKeyEvent* event) {
    if (focusPolicy() != Qt::NoFocus && (isEnterKey(*event) || event->key() == Qt::Key_Space)) {
        click();
        return;
    }
    if (closable_ && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)) {
        requestClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Chip::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hover_->animateTo(1.0);
}

void Chip::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hover_->animateTo(0.0);
}

void Chip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(tokens::DisabledOpacity);
    const qreal s = selection_->value();
    const QColor textColor = this->textColor();
    const QRectF body(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(mix(style_.fill, style_.selectedFill, s));
    p.drawRoundedRect(body, style_.radius, style_.radius);
    if (hover_->value() > 0) {
        QColor veil = s > 0.5 ? style_.selectedText : style_.hover;
        veil.setAlphaF((s > 0.5 ? 0.16f : veil.alphaF()) * float(hover_->value()));
        p.setBrush(veil);
        p.drawRoundedRect(body, style_.radius, style_.radius);
    }
    // The label child draws the text itself; drawing it here too would show it twice.
    if (!label_) {
        p.setFont(textFont(style_.textSize, style_.bold));
        p.setPen(textColor);
        p.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
    }
    if (closable_)
        Icon::paint(p, closeRect(), QStringLiteral("close"), textColor);
    if (hasFocus())
        paint::focusRing(p, body, style_.radius);
}

void Chip::setTextSelectable(bool selectable) {
    if (selectable == isTextSelectable())
        return;
    if (!selectable) {
        // isTextSelectable and paintEvent go by label_ being null, so it is cleared along with the
        // deletion.
        delete label_;
        label_ = nullptr;
        update();
        return;
    }
    label_ = new QLabel(this);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label_->setAttribute(Qt::WA_TranslucentBackground);
    // A child created after its parent is shown stays hidden until show is called.
    label_->show();
    syncLabel();
    update();
}

void Chip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    syncLabel();
}

QRect Chip::textRect() const {
    // Ends the text where the close icon begins: in a chip 78 wide with padding 12 and icon 16,
    // the icon starts at 56 and the text gets 12 to 56.
    const int right = closable_ ? width() - closeRect().left() : style_.paddingH;
    return rect().adjusted(style_.paddingH, 0, -right, 0);
}

QColor Chip::textColor() const {
    return mix(style_.text, style_.selectedText, selection_->value());
}

void Chip::syncLabel() {
    if (!label_)
        return;
    label_->setText(text_);
    label_->setFont(textFont(style_.textSize, style_.bold));
    QPalette p = label_->palette();
    p.setColor(QPalette::WindowText, textColor());
    label_->setPalette(p);
    label_->setGeometry(textRect());
}

} // namespace ui
