#pragma once

#include "screens/screen_context.h"

#include <QWidget>

// One highlight in full, loaded by its id: the content as Markdown, its categories, tags, comment, source
// and creation date. Read only; opened over the window from a highlight card or a summary.
class HighlightDetailScreen : public QWidget {
    Q_OBJECT
public:
    HighlightDetailScreen(ScreenContext& context, const QString& id, QWidget* parent = nullptr);

    QString highlightId() const { return id_; }

private:
    QString id_;
};
