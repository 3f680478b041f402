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

} // namespace

UsageLimitsCard::UsageLimitsCard(ScreenContext& context, QWidget* parent)
    : ui::Card(parent)
    , context_(context)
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
        value->setAccessibleName(title);
        row->addWidget(label);
        row->addWidget(value);
        row->addStretch(1);
        column->addLayout(row);
    };
    addRow(tr("Daily Highlights:"), highlights_);
    addRow(tr("Daily Manual Summaries:"), summaries_);
    auto* plan = new ui::TextLabel(tr("Current Plan: Free Tier"), ui::TextRole::Secondary, this);
    plan->setItalic(true);
    plan->setSelectable(true);
    column->addWidget(plan);
    render();
}

void UsageLimitsCard::reload() {
    const quint64 generation = ++generation_;
    context_.backend.fetchDailyUsageLimit().then(this, [this, generation](const DailyUsageLimit& usage) {
        if (generation != generation_)
            return;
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
    highlights_->setText(ratio(usage_.highlightsCount, usage_.highlightsMax));
    summaries_->setText(ratio(usage_.summariesCount, usage_.summariesMax));
}
