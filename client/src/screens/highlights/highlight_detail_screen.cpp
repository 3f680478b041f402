#include "screens/highlights/highlight_detail_screen.h"

HighlightDetailScreen::HighlightDetailScreen(ScreenContext&, const QString& id, QWidget* parent)
    : QWidget(parent)
    , id_(id) {}
