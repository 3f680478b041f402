#pragma once

#include "screens/screen_context.h"

#include <QWidget>

// The full capture screen inside the main window: a new highlight typed or pasted, with a source, a
// comment and tags; Save posts it, announces it on highlightUpdate and closes the screen.
class CaptureHighlightScreen : public QWidget {
    Q_OBJECT
public:
    explicit CaptureHighlightScreen(ScreenContext& context, QWidget* parent = nullptr);

private:
    ScreenContext& context_;
};
