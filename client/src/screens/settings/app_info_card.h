#pragma once

#include "screens/screen_context.h"
#include "ui/card.h"

#include <QList>

namespace ui {
class ListRow;
}

// The "App Info & Support" card: rows that open the legal texts and, for a signed-in user, the support
// forms, each over the window with a scale transition.
class AppInfoCard : public ui::Card {
    Q_OBJECT
public:
    enum class Rows { LegalOnly, LegalAndSupport };

    AppInfoCard(ScreenContext& context, Rows rows, QWidget* parent = nullptr);

    const QList<ui::ListRow*>& rows() const { return rows_; }

private:
    QList<ui::ListRow*> rows_;
};
