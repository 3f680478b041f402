#pragma once

#include "ui/alert_dialog.h"

namespace ui {
class Button;
class TextField;
} // namespace ui

// Asks before an account is deleted: names everything that goes (highlights, summaries, the e-mail
// schedule, the usage counters, support messages and the sign-in account) and enables "Delete Account"
// only once the account's e-mail address is typed (ignoring case and surrounding blanks).
class AccountDeletionDialog : public ui::AlertDialog {
    Q_OBJECT
public:
    enum Choice { Cancel = 0, Delete = 1 };

    AccountDeletionDialog(const QString& accountEmail, QWidget* parent = nullptr);

    ui::TextField* confirmationField() const { return field_; }
    ui::Button* deleteButton() const { return delete_; }

private:
    QString email_;
    ui::TextField* field_;
    ui::Button* delete_;
};
