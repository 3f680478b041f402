#pragma once

#include "screens/screen_context.h"

#include <QWidget>

namespace ui {
class Button;
}

// What Home's recent highlights show when today has none (or they could not be loaded): a bookmark,
// "No Highlights Yet", two sentences, and "Capture highlight", which opens the full capture screen over
// the window.
class EmptyHighlightsContainer : public QWidget {
    Q_OBJECT
public:
    explicit EmptyHighlightsContainer(ScreenContext& context, QWidget* parent = nullptr);

    ui::Button* captureButton() const { return capture_; }

private:
    ui::Button* capture_;
};
