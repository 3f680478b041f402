/*
 * Builds a confirmation dialog whose destructive button is gated by a typed address. The
 * constructor lays out the explanation, prompt and field, then ties the field's signals to the
 * button. A text change recomputes the button's enabled state through sameAddress, and Enter reads
 * that state instead of comparing again, so both ways of confirming obey one rule. No account is
 * deleted here; Enter merely ends the dialog with the Delete code.
 */
#include "screens/settings/account_deletion_dialog.h"

#include "ui/button.h"
#include "ui/text_field.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// An empty account address matches nothing, not even an empty field, so the button then stays
// disabled. Only the typed side is trimmed.
bool sameAddress(const QString& typed, const QString& account) {
    return !account.isEmpty() && typed.trimmed().compare(account, Qt::CaseInsensitive) == 0;
}

} // namespace

AccountDeletionDialog::AccountDeletionDialog(const QString& accountEmail, QWidget* parent)
    : ui::AlertDialog(tr("Delete Account?"), QString(), parent)
    , email_(accountEmail) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ui::tokens::SpaceS);
    auto* explanation =
        new ui::TextLabel(tr("This permanently deletes your account and everything stored with it:\n"
                             "\u2022 your highlights\n"
                             "\u2022 your summaries\n"
                             "\u2022 your notification schedule\n"
                             "\u2022 your usage counters\n"
                             "\u2022 your support messages\n"
                             "\u2022 your sign-in account\n"
                             "This cannot be undone."),
                          ui::TextRole::Body, content);
    explanation->setWordWrap(true);
    column->addWidget(explanation);
    column->addWidget(
        new ui::TextLabel(tr("Type %1 to confirm.").arg(accountEmail), ui::TextRole::Secondary, content));
    field_ = new ui::TextField(ui::TextField::Variant::Outlined, content);
    field_->setLabel(tr("E-mail address"));
    field_->lineEdit()->setAccessibleName(tr("E-mail address"));
    column->addWidget(field_);
    setContentWidget(content);

    addAction(tr("Cancel"), Cancel)->setAccessibleName(tr("Cancel"));
    delete_ = addDestructiveAction(tr("Delete Account"), Delete);
    delete_->setAccessibleName(tr("Delete Account"));
    // Starts disabled because the field is still empty and its handler runs only when the text
    // changes.
    delete_->setEnabled(false);
    connect(field_, &ui::TextField::textChanged, this,
            [this](const QString& text) { delete_->setEnabled(sameAddress(text, email_)); });
    // Enter in the field deletes only when the address matches.
    connect(field_, &ui::TextField::submitted, this, [this] {
        if (delete_->isEnabled())
            done(Delete);
    });
    field_->lineEdit()->setFocus();
}
