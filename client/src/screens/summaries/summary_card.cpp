#include "screens/summaries/summary_card.h"

#include "core/helper_text.h"
#include "screens/summaries/summary_detail_screen.h"
#include "screens/summaries/summary_texts.h"
#include "ui/icon_button.h"
#include "ui/navigation.h"
#include "ui/spinner.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int kMaxTextLength = 1024;
constexpr int kSpinnerSize = 18;

} // namespace

SummaryCard::SummaryCard(const Summary& summary, Action onView, QWidget* parent)
    : ui::Card(parent)
    , summary_(summary)
    , title_(new ui::TextLabel(summary_texts::title(summary), ui::TextRole::Title, this))
    , text_(nullptr)
    , date_(new ui::TextLabel(summary_texts::dateLine(summary), ui::TextRole::Small, this))
    , view_(new ui::IconButton(QStringLiteral("visibility"), tr("View Summary"), this)) {
    setAccessibleName(title_->text());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(contentMargins());
    column->setSpacing(ui::tokens::SpaceS);

    ui::IconButtonStyle compact = ui::IconButtonStyle::defaults();
    compact.size = 28;
    compact.iconSize = 18;
    view_->setButtonStyle(compact);
    view_->setAccessibleName(tr("View Summary"));
    connect(view_, &QAbstractButton::clicked, this, [this, onView] {
        if (onView)
            onView(*this);
    });
    title_->setSelectable(true);
    auto* top = new QHBoxLayout;
    top->addWidget(title_, 1);
    top->addWidget(view_, 0, Qt::AlignTop);
    column->addLayout(top);

    if (summary.processed) {
        text_ = new ui::TextLabel(truncateWithEllipsis(summary.summaryText, kMaxTextLength),
                                  ui::TextRole::Body, this);
        column->addWidget(text_);
    } else {
        text_ = new ui::TextLabel(tr("This summary is being written. It will appear here when it is ready."),
                                  ui::TextRole::Secondary, this);
        auto* spinner = new ui::Spinner(this);
        ui::SpinnerStyle small = ui::SpinnerStyle::defaults();
        small.size = kSpinnerSize;
        small.stroke = 2;
        spinner->setSpinnerStyle(small);
        spinner->setAccessibleName(tr("Being written"));
        auto* row = new QHBoxLayout;
        row->setSpacing(ui::tokens::SpaceS);
        row->addWidget(spinner, 0, Qt::AlignVCenter);
        row->addWidget(text_, 1);
        column->addLayout(row);
    }
    text_->setSelectable(true);
    date_->setSelectable(true);
    column->addWidget(date_);
}

SummaryCard* SummaryCard::forList(ScreenContext& context, const Summary& summary, QWidget* parent) {
    const QString id = summary.id;
    return new SummaryCard(
        summary,
        [&context, id](SummaryCard& card) {
            navigation::openOverWindow(&card, new SummaryDetailScreen(context, id));
        },
        parent);
}
