#include "screens/highlights/highlight_card.h"

#include "core/helper_text.h"
#include "screens/highlights/highlight_deletion.h"
#include "screens/highlights/highlight_detail_screen.h"
#include "screens/highlights/time_ago_widget.h"
#include "ui/chip.h"
#include "ui/flow_layout.h"
#include "ui/icon_button.h"
#include "ui/navigation.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int kMaxContentLength = 1024;
const QString kCategorySeparator = QStringLiteral(" & ");

ui::IconButton* smallIconButton(const QString& icon, const QString& toolTip, QWidget* parent) {
    auto* button = new ui::IconButton(icon, toolTip, parent);
    ui::IconButtonStyle style = ui::IconButtonStyle::defaults();
    style.size = 28;
    style.iconSize = 18;
    button->setButtonStyle(style);
    button->setAccessibleName(toolTip);
    return button;
}

} // namespace

HighlightCard::HighlightCard(const Clock& clock, const Highlight& highlight, Action onView, Action onDelete,
                             QWidget* parent)
    : ui::Card(parent)
    , highlight_(highlight) {
    setAccessibleName(tr("Highlight"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(contentMargins());
    column->setSpacing(ui::tokens::SpaceS + ui::tokens::SpaceXS);

    auto* top = new QHBoxLayout;
    top->setSpacing(ui::tokens::SpaceXS);
    top->addWidget(buildChipRow(), 1);
    view_ = smallIconButton(QStringLiteral("visibility"), tr("View Highlight"), this);
    delete_ = smallIconButton(QStringLiteral("close"), tr("Delete Highlight"), this);
    top->addWidget(view_, 0, Qt::AlignTop);
    top->addWidget(delete_, 0, Qt::AlignTop);
    connect(view_, &QAbstractButton::clicked, this, [this, onView] {
        if (onView)
            onView(*this);
    });
    connect(delete_, &QAbstractButton::clicked, this, [this, onDelete] {
        if (onDelete)
            onDelete(*this);
    });
    column->addLayout(top);

    content_ = new ui::TextLabel(truncateWithEllipsis(highlight_.content, kMaxContentLength),
                                 ui::TextRole::Body, this);
    content_->setSelectable(true);
    column->addWidget(content_);

    if (highlight_.comment && !highlight_.comment->isEmpty()) {
        comment_ = new ui::TextLabel(*highlight_.comment, ui::TextRole::Note, this);
        comment_->setSelectable(true);
        column->addWidget(comment_);
    }
    column->addWidget(buildFooter(clock));
}

HighlightCard* HighlightCard::forList(ScreenContext& context, const Highlight& highlight, QWidget* parent) {
    const std::optional<QString> id = highlight.id;
    auto onView = [&context, id](HighlightCard& card) {
        if (id)
            navigation::openOverWindow(&card, new HighlightDetailScreen(context, *id));
    };
    auto onDelete = [&context, id](HighlightCard& card) {
        if (id)
            highlight_deletion::confirm(context, &card, *id);
    };
    return new HighlightCard(context.clock, highlight, onView, onDelete, parent);
}

QStringList HighlightCard::chipLabels(const Highlight& highlight) {
    const QStringList codes = highlight.category.value_or(
        QStringList{highlight.processed ? QStringLiteral("Unknown") : QStringLiteral("Not processed")});
    QStringList labels;
    for (const QString& code : codes)
        labels << toStartCase(code, kCategorySeparator);
    return labels;
}

void HighlightCard::setDeleting(bool deleting) {
    delete_->setEnabled(!deleting);
}

QWidget* HighlightCard::buildChipRow() {
    auto* row = new QWidget(this);
    auto* flow = new ui::FlowLayout(row, ui::tokens::SpaceS, ui::tokens::SpaceXS);
    for (const QString& label : chipLabels(highlight_)) {
        auto* chip = new ui::Chip(label, row);
        chip->setTextSelectable(true);
        chips_ << chip;
        flow->addWidget(chip);
    }
    if (!highlight_.tags.isEmpty()) {
        tags_ = new ui::TextLabel(highlight_.tags.join(QStringLiteral(", ")), ui::TextRole::Small, row);
        tags_->setWordWrap(false);
        tags_->setSelectable(true);
        tags_->setMinimumHeight(ui::ChipStyle::defaults().height);
        flow->addWidget(tags_);
    }
    return row;
}

QWidget* HighlightCard::buildFooter(const Clock& clock) {
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    const bool hasSource = highlight_.source.has_value();
    source_ =
        new ui::TextLabel(hasSource ? *highlight_.source : tr("No source"), ui::TextRole::Small, footer);
    source_->setItalic(!hasSource);
    source_->setSelectable(true);
    age_ = new TimeAgoWidget(clock, highlight_.createdDate, footer);
    age_->setFont(source_->font());
    age_->setPalette(source_->palette());
    if (!hasSource) {
        QFont upright = age_->font();
        upright.setItalic(false);
        age_->setFont(upright);
    }
    row->addWidget(source_, 1);
    row->addWidget(age_, 0, Qt::AlignRight | Qt::AlignBottom);
    return footer;
}
