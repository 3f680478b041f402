#pragma once

#include "ui/styles.h"

#include <QWidget>

class QGraphicsOpacityEffect;

namespace ui {

class AnimatedValue;

// The painted bar: a rounded coloured box with the message in white. Fades in when shown.
class MessageBarView : public QWidget {
    Q_OBJECT
public:
    explicit MessageBarView(QWidget* parent);

    QString text() const { return text_; }
    void setMessage(const QString& text, const QColor& fill);
    // Shows the bar, fading it in.
    void appear();
    QSize sizeFor(int maxWidth) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor fill_;
    MessageBarStyle style_;
    QGraphicsOpacityEffect* opacity_;
    AnimatedValue* fade_;
};

} // namespace ui
