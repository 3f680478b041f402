#include "screens/capture/capture_highlight_screen.h"

CaptureHighlightScreen::CaptureHighlightScreen(ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context) {}
