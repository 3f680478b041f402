#pragma once

class QScrollArea;
class QWidget;

namespace ui {

// The page layout of the app's forms and tabs: `content` between `minWidth` and `maxWidth`, centred
// in the width it is given with `margin` around it, scrolling vertically. The scroll area takes
// ownership of `content`.
QScrollArea* centredScroll(QWidget* content, int minWidth, int maxWidth, int margin = 0);
// The same within the screens' content column (tokens::ContentMinWidth to tokens::ContentMaxWidth).
QScrollArea* contentColumnScroll(QWidget* content, int margin = 0);

} // namespace ui
