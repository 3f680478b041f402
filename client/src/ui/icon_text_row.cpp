/*
 * Shows an icon beside wrapping text and behaves as one button. Two child labels draw the icon and
 * the text, while the row paints only the background shade and the focus outline, which lie
 * beneath them because Qt paints a parent before its children. Enter and leave events drive an
 * animated hover amount, and each change of it repaints the row.
 */
#include "ui/icon_text_row.h"

#include "ui/accessibility.h"
#include "ui/animation.h"
#include "ui/icon.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace ui {
namespace {

constexpr int kIconSize = 18;

} // namespace

IconTextRow::IconTextRow(const QString& iconName, const QString& text, QWidget* parent)
    : QAbstractButton(parent)
    , label_(new TextLabel(text, TextRole::Body, this))
    , hover_(new AnimatedValue(0, tokens::DurationShort, this)) {
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    // Unlike a tab-only policy, this also takes the focus on a click, so the outline appears then
    // too.
    setFocusPolicy(Qt::StrongFocus);
    // The height follows the width (the text wraps), not the one-line guess of the size hint.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The height itself comes from the row's layout, through QWidget::heightForWidth().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(hover_, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));

    auto* icon = new QLabel(this);
    // Rendered once, with the colour and pixel ratio of this moment; at a ratio of 2 the pixmap
    // holds 36 by 36 pixels and shows at 18.
    icon->setPixmap(Icon::pixmap(iconName, kIconSize, color(tokens::SecondaryText), devicePixelRatioF()));
    // Presses on the text reach the row: the label only shows.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(tokens::SpaceS, tokens::SpaceXS + 2, tokens::SpaceS, tokens::SpaceXS + 2);
    row->setSpacing(tokens::SpaceS);
    // Aligned to the top, the icon stays beside the first line when the text wraps.
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(label_, 1);
}

void IconTextRow::keyPressEvent(QKeyEvent* event) {
    if (isEnterKey(*event)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void IconTextRow::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hover_->animateTo(1.0);
}

void IconTextRow::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hover_->animateTo(0.0);
}

void IconTextRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel on each side to leave room for the outline, whose stroke is centred on
    // this edge.
    const QRectF body = QRectF(rect()).adjusted(1, 1, -1, -1);
    // A press shows the full shade at once, without waiting for the hover animation.
    const qreal veil = isDown() ? 1.0 : hover_->value();
    if (veil > 0) {
        QColor fill = color(tokens::Overlay);
        // Scales the overlay's own alpha: 0.1 at a veil of 0.5 gives 0.05.
        fill.setAlphaF(fill.alphaF() * veil);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(body, tokens::RadiusChip, tokens::RadiusChip);
    }
    if (hasFocus()) {
        p.setPen(QPen(color(tokens::FocusRing), tokens::FocusRingWidth));
        // The brush may still hold the shade from the step above, which would otherwise fill the
        // outline a second time.
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(body, tokens::RadiusChip, tokens::RadiusChip);
    }
}

} // namespace ui
