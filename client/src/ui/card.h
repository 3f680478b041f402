#pragma once

#include "ui/styles.h"

#include <QFrame>

namespace ui {

// A white surface with rounded corners and a soft shadow. Its layout's margins follow the style's
// padding plus the room the shadow needs; put content in with an ordinary layout. Assistive technology
// sees a grouping; a card with a title is named after it with setAccessibleName.
class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(QWidget* parent = nullptr);

    void setCardStyle(const CardStyle& style);
    const CardStyle& cardStyle() const { return style_; }
    // Margins a layout inside the card should use.
    QMargins contentMargins() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CardStyle style_;
};

} // namespace ui
