/*
 * Shows two daily counters against their maxima, each as a selectable label pair, above a plan
 * line. The constructor builds the rows and draws them from zeros; reload() asks the backend,
 * stores the answer in usage_ and draws again through render(). The formatted texts are kept in
 * the labels alone, which is where the two text getters read them.
 */
#include "screens/settings/usage_limits_card.h"

#include "screens/settings/settings_parts.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QString ratio(qint64 count, qint64 max) {
    return QString::number(count) + QStringLiteral(" / ") + QString::number(max);
}

// With the title "Daily Highlights:" and 3 of 10 used, the label shows "3 / 10" and its name is
// "Daily Highlights: 3 / 10".
void showValue(ui::TextLabel* value, const QString& title, const QString& text) {
    value->setText(text);
    // Selectable from the keyboard, the value takes the focus and is read on its own: its name says
    // both what it counts and how many.
    value->setAccessibleName(title + QLatin1Char(' ') + text);
}

} // namespace

// The row titles are kept as members because each render() needs them again for the values'
// accessible names.
UsageLimitsCard::UsageLimitsCard(ScreenContext& context, QWidget* parent)
    : ui::Card(parent)
    , context_(context)
    , highlightsTitle_(tr("Daily Highlights:"))
    , summariesTitle_(tr("Daily Manual Summaries:"))
    , highlights_(new ui::TextLabel(QString(), ui::TextRole::Title, this))
    , summaries_(new ui::TextLabel(QString(), ui::TextRole::Title, this)) {
    settings_parts::makeBordered(this);
    setAccessibleName(tr("Usage Limits"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(contentMargins());
    column->setSpacing(ui::tokens::SpaceS);
    auto addRow = [&](const QString& title, ui::TextLabel* value) {
        auto* row = new QHBoxLayout;
        auto* label = new ui::TextLabel(title, ui::TextRole::Body, this);
        label->setSelectable(true);
        value->setSelectable(true);
        row->addWidget(label);
        row->addWidget(value);
        // The stretch takes the spare width, so the value stays next to its label.
        row->addStretch(1);
        column->addLayout(row);
    };
    addRow(highlightsTitle_, highlights_);
    addRow(summariesTitle_, summaries_);
    auto* plan = new ui::TextLabel(tr("Current Plan: Free Tier"), ui::TextRole::Secondary, this);
    plan->setItalic(true);
    plan->setSelectable(true);
    column->addWidget(plan);
    render();
}

void UsageLimitsCard::reload() {
    load_.start(context_.backend.fetchDailyUsageLimit()).then(this, [this](const DailyUsageLimit& usage) {
        usage_ = usage;
        render();
    });
}

QString UsageLimitsCard::highlightsText() const {
    return highlights_->text();
}

QString UsageLimitsCard::summariesText() const {
    return summaries_->text();
}

void UsageLimitsCard::render() {
    showValue(highlights_, highlightsTitle_, ratio(usage_.highlightsCount, usage_.highlightsMax));
    showValue(summaries_, summariesTitle_, ratio(usage_.summariesCount, usage_.summariesMax));
}
