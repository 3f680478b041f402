/*
 * Fills a bordered card with clickable rows, each paired with a function that builds its screen.
 * The table of titles and functions is assembled first, and one loop turns it into rows, so a new
 * entry needs no wiring of its own.
 */
#include "screens/settings/app_info_card.h"

#include "screens/legal/legal_screen.h"
#include "screens/settings/settings_parts.h"
#include "screens/support/support_screens.h"
#include "ui/list_row.h"
#include "ui/navigation.h"
#include "ui/theme.h"

#include <QVBoxLayout>
#include <functional>

AppInfoCard::AppInfoCard(ScreenContext& context, Rows rows, QWidget* parent)
    : ui::Card(parent) {
    settings_parts::makeBordered(this);
    setAccessibleName(tr("App Info & Support"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(contentMargins());
    column->setSpacing(0);

    using Opener = std::function<QWidget*()>;
    // A screen is built only when its row is clicked. The functions hold the context by reference,
    // so it must outlive the card.
    QList<QPair<QString, Opener>> entries{
        {tr("Privacy Policy"), [&context] { return new PrivacyPolicyScreen(context); }},
        {tr("Terms of Service"), [&context] { return new TermsOfServiceScreen(context); }},
    };
    if (rows == Rows::LegalAndSupport) {
        entries << QPair<QString, Opener>{tr("Report a Bug"),
                                          [&context] { return new ReportBugScreen(context); }}
                << QPair<QString, Opener>{tr("Send Feedback"),
                                          [&context] { return new FeedbackScreen(context); }}
                << QPair<QString, Opener>{tr("Propose a Feature"),
                                          [&context] { return new ProposeFeatureScreen(context); }};
    }
    for (const auto& [title, open] : entries) {
        auto* row = new ui::ListRow(title, this);
        // Read before the row is appended: the list is still empty for the first row, which
        // therefore gets no divider.
        row->setDividerAbove(!rows_.isEmpty());
        // Copies the function into the handler, since the table is gone once the constructor
        // returns.
        connect(row, &QAbstractButton::clicked, this,
                [this, open = open] { navigation::openOverWindow(this, open()); });
        rows_ << row;
        column->addWidget(row);
    }
}
