/*
 * Paints a message in a rounded box with a shadow and fades it in through an opacity effect driven
 * by an animated value. The text must be set before sizeFor() is asked, since it measures the
 * stored text. sizeFor() and paintEvent() share font, text flags, padding and shadow room; if they
 * differ, the text no longer fits its box.
 */
#include "ui/message_bar_view.h"

#include "ui/accessibility.h"
#include "ui/animation.h"
#include "ui/paint_helpers.h"
#include "ui/theme.h"

#include <QAccessible>
#include <QGraphicsOpacityEffect>
#include <QPainter>

namespace ui {
namespace {
constexpr int TextFlags = Qt::AlignCenter | Qt::TextWordWrap;
}

MessageBarView::MessageBarView(QWidget* parent)
    : QWidget(parent)
    , style_(MessageBarStyle::defaults())
    , opacity_(new QGraphicsOpacityEffect(this))
    , fade_(new AnimatedValue(1, tokens::DurationMedium, this)) {
    installAccessibleFactory();
    // Clicks pass through to whatever lies beneath the bar.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGraphicsEffect(opacity_);
    connect(fade_, &AnimatedValue::valueChanged, opacity_, &QGraphicsOpacityEffect::setOpacity);
    hide();
}

void MessageBarView::setMessage(const QString& text, const QColor& fill) {
    text_ = text;
    fill_ = fill;
    setAccessibleName(text);
    update();
}

void MessageBarView::appear() {
    fade_->jumpTo(0.0);
    // Set directly before show(), so the first frame does not depend on the animation having
    // reported its jump to zero.
    opacity_->setOpacity(0.0);
    show();
    raise();
    fade_->animateTo(1.0);
    // Screen readers speak an alert at once, wherever the focus is.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

QSize MessageBarView::sizeFor(int maxWidth) const {
    const QFontMetrics fm(textFont(style_.textSize, true));
    const int room = 2 * paint::ShadowSpread;
    // With a maximum of 400, a padding of 16 and a shadow spread of 8 this gives 400 - 32 - 16 =
    // 352. In a very narrow window the floor of 40 wins, and the bar may exceed the maximum.
    const int textMax = qMax(40, maxWidth - 2 * style_.paddingH - room);
    const QRect r = fm.boundingRect(QRect(0, 0, textMax, 10000), TextFlags, text_);
    return {r.width() + 2 * style_.paddingH + room, r.height() + 2 * style_.paddingV + room};
}

void MessageBarView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A widget's painting is clipped to its rectangle, so the box is inset to leave the shadow
    // room inside it.
    const QRectF body = QRectF(rect()).adjusted(paint::ShadowSpread, paint::ShadowSpread,
                                                -paint::ShadowSpread, -paint::ShadowSpread);
    paint::shadow(p, body, style_.radius, style_.shadow, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    p.drawRoundedRect(body, style_.radius, style_.radius);
    p.setFont(textFont(style_.textSize, true));
    p.setPen(style_.text);
    p.drawText(body.adjusted(style_.paddingH, style_.paddingV, -style_.paddingH, -style_.paddingV), TextFlags,
               text_);
}

} // namespace ui
