#pragma once

#include <QString>

class QWidget;

namespace ui {

class IconButton;

// The layout of a tab with a main action: `content` fills `host` and is centred in its width, and a round
// floating button with `icon` sits over its bottom right corner, named `label` for its tooltip and for
// assistive technology. Returns the button, a child of `host`; the caller connects what it does.
IconButton* addFloatingAction(QWidget* host, QWidget* content, const QString& icon, const QString& label);

} // namespace ui
