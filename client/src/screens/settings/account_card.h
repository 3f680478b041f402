#pragma once

#include "screens/screen_context.h"
#include "screens/settings/settings_parts.h"
#include "ui/card.h"

#include <QPointer>

class ClerkAvatar;
class DataExport;
class QAbstractButton;
namespace ui {
class Button;
class LinearProgress;
class ListRow;
class TextField;
class TextLabel;
} // namespace ui

// The "Account & Profile" card: the avatar (a click picks a new profile image and uploads it), the
// signed-in address, "Sign out", "Import highlights…", "Export my data" and "Delete Account".
//
// A picked image shows at once; when its upload fails the previous avatar comes back and a red message
// says so. Only PNG, JPEG, GIF and WebP are offered, and a file over the identity service's 10 MiB cap is
// refused before anything is sent. "Delete Account" asks for the address to be typed, deletes the
// account on the server and hands over to the shell (local captures dropped, signed out, restarted).
// "Import highlights…" asks for a file and opens its preview over the window. "Export my data" asks where
// to save and writes JSON, Markdown or the highlights as CSV (which imports back) with a progress bar.
class AccountCard : public ui::Card {
    Q_OBJECT
public:
    // The identity service refuses larger profile images.
    static constexpr qint64 kMaxImageBytes = 10 * 1024 * 1024;

    AccountCard(ScreenContext& context, SignedInUserSource user, QWidget* parent = nullptr);

    void refreshUser();
    ClerkAvatar* avatar() const { return avatar_; }
    QAbstractButton* avatarButton() const { return avatarButton_; }
    QString pickedImage() const { return picked_; }
    ui::TextField* emailField() const { return email_; }
    ui::Button* signOutButton() const { return signOut_; }
    ui::Button* deleteButton() const { return delete_; }
    ui::ListRow* importRow() const { return importRow_; }
    ui::ListRow* exportRow() const { return exportRow_; }
    ui::LinearProgress* exportProgress() const { return progress_; }
    // Shown while the session is kept for this run only (the keyring could not be used).
    ui::TextLabel* keepingNote() const { return keepingNote_; }
    // The dialog while it is open.
    QWidget* deletionDialog() const { return dialog_; }

    // The picker's filter: the image kinds the identity service takes.
    static QStringList imageFilters();

private:
    void chooseImage();
    void confirmDeletion();
    void deleteAccount(const SignedInUser& user);
    void importHighlights();
    void exportData();
    void refreshKeepingNote();

    ScreenContext& context_;
    SignedInUserSource user_;
    QString picked_;
    ClerkAvatar* avatar_;
    ui::TextLabel* keepingNote_;
    QAbstractButton* avatarButton_;
    ui::TextField* email_;
    ui::Button* signOut_;
    ui::ListRow* importRow_;
    ui::ListRow* exportRow_;
    ui::LinearProgress* progress_;
    ui::Button* delete_;
    QPointer<QWidget> dialog_;
    QPointer<DataExport> export_;
};
