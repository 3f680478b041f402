#pragma once

#include "core/entities.h"
#include "screens/screen_context.h"
#include "service/latest.h"
#include "ui/card.h"

namespace ui {
class TextLabel;
}

// The "Usage Limits" card: today's highlights and hand-requested summaries against their daily maxima,
// as the server counts them. reload() asks again; a failed answer leaves the numbers shown (0 / 0 before
// the first success), silently.
class UsageLimitsCard : public ui::Card {
    Q_OBJECT
public:
    explicit UsageLimitsCard(ScreenContext& context, QWidget* parent = nullptr);

    void reload();
    QString highlightsText() const;
    QString summariesText() const;

private:
    void render();

    ScreenContext& context_;
    DailyUsageLimit usage_{0, 0, 0, 0};
    const QString highlightsTitle_;
    const QString summariesTitle_;
    ui::TextLabel* highlights_;
    ui::TextLabel* summaries_;
    Latest<DailyUsageLimit> load_;
};
