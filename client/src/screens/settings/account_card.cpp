/*
 * Shows the signed-in user's avatar and address and runs the account actions: changing the
 * picture, signing out, importing, exporting and deleting. Files are chosen through the shell's
 * dialogs, and a cancelled choice ends the action without a message. Uploads, deletion and export
 * finish later through callbacks or signals, which restore the controls and report the outcome in
 * a message bar or hand it to the shell. The user is read through a function on demand, so
 * refreshUser() has to run for the card to show a changed user.
 */
#include "screens/settings/account_card.h"

#include "identity/identity.h"
#include "screens/imports/highlight_import_screen.h"
#include "screens/session/clerk_avatar.h"
#include "screens/settings/account_deletion_dialog.h"
#include "screens/settings/data_export.h"
#include "service/user_message.h"
#include "ui/button.h"
#include "ui/icon.h"
#include "ui/list_row.h"
#include "ui/message_bar.h"
#include "ui/paint_helpers.h"
#include "ui/radio_button.h"
#include "ui/text_field.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kAvatarSize = 64;
constexpr int kBadgeSize = 22;

// The avatar with its camera badge, one button for the mouse and the keyboard.
class AvatarButton : public QAbstractButton {
public:
    // Takes over the avatar, which is created without a parent, and lets mouse events pass through
    // it so that the whole area acts as one button. The 2 extra pixels make the button 66 wide,
    // letting the badge reach slightly past the 64 pixel avatar.
    AvatarButton(ClerkAvatar* avatar, QWidget* parent)
        : QAbstractButton(parent) {
        avatar->setParent(this);
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        avatar->move(0, 0);
        setFixedSize(kAvatarSize + 2, kAvatarSize + 2);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setToolTip(tr("Change profile picture"));
        setAccessibleName(tr("Change profile picture"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The badge fills the lower right corner, from 44 to 66 on both axes.
        const QRectF badge(width() - kBadgeSize, height() - kBadgeSize, kBadgeSize, kBadgeSize);
        p.setPen(QPen(ui::color(ui::tokens::Surface), 2));
        p.setBrush(ui::color(ui::tokens::Primary));
        // The outline is 2 pixels wide and centred on the ellipse's edge, so drawing the ellipse 1
        // pixel inside the badge keeps the stroke within its 22 pixels.
        p.drawEllipse(badge.adjusted(1, 1, -1, -1));
        // A 12 pixel icon around the badge's centre at 55 covers 49 to 61.
        const int icon = kBadgeSize - 10;
        p.drawPixmap(QPointF(badge.center().x() - icon / 2.0, badge.center().y() - icon / 2.0),
                     ui::Icon::pixmap(QStringLiteral("photo_camera"), icon, ui::color(ui::tokens::OnPrimary),
                                      devicePixelRatioF()));
        // The ring follows the avatar's 64 pixel circle, not the slightly larger button.
        if (hasFocus()) {
            ui::paint::focusRing(p, QRectF(0, 0, kAvatarSize, kAvatarSize), kAvatarSize / 2.0);
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
};

// The names are compared with what QMimeDatabase reports, so they must be its canonical type
// names; a .jpg file, for example, is "image/jpeg".
const QStringList kImageTypes{QStringLiteral("image/png"), QStringLiteral("image/jpeg"),
                              QStringLiteral("image/gif"), QStringLiteral("image/webp")};

} // namespace

AccountCard::AccountCard(ScreenContext& context, SignedInUserSource user, QWidget* parent)
    : ui::Card(parent)
    , context_(context)
    , user_(std::move(user))
    , avatar_(new ClerkAvatar(kAvatarSize))
    , keepingNote_(new ui::TextLabel(tr("You stay signed in until Lumiquill quits: the desktop keyring could "
                                        "not be used to keep your sign-in."),
                                     ui::TextRole::Secondary, this))
    , avatarButton_(new AvatarButton(avatar_, this))
    , email_(new ui::TextField(ui::TextField::Variant::Borderless, this))
    , signOut_(new ui::Button(tr("Sign out"), ui::ButtonKind::Outlined, this))
    , importRow_(new ui::ListRow(tr("Import highlights…"), this))
    , exportRow_(new ui::ListRow(tr("Export my data"), this))
    , progress_(new ui::LinearProgress(this))
    , delete_(new ui::Button(tr("Delete Account"), ui::ButtonKind::Text, this)) {
    settings_parts::makeBordered(this);
    setAccessibleName(tr("Account & Profile"));
    email_->lineEdit()->setReadOnly(true);
    email_->lineEdit()->setAccessibleName(tr("E-mail address"));
    signOut_->setAccessibleName(tr("Sign out"));
    delete_->setAccessibleName(tr("Delete Account"));
    ui::ButtonStyle danger = ui::ButtonStyle::defaults(ui::ButtonKind::Text);
    danger.text = ui::color(ui::tokens::Error);
    danger.bold = true;
    delete_->setButtonStyle(danger);
    for (QWidget* wide : {static_cast<QWidget*>(signOut_), static_cast<QWidget*>(delete_)}) {
        wide->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // An empty range makes the bar a busy indicator, used until the export's total size is known.
    progress_->setRange(0, 0);
    progress_->setVisible(false);
    progress_->setAccessibleName(tr("Export progress"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(contentMargins());
    column->setSpacing(ui::tokens::SpaceM);
    auto* top = new QHBoxLayout;
    top->setSpacing(ui::tokens::SpaceM);
    top->addWidget(avatarButton_);
    top->addWidget(email_, 1);
    column->addLayout(top);
    column->addWidget(keepingNote_);
    column->addWidget(signOut_);
    column->addWidget(importRow_);
    column->addWidget(exportRow_);
    column->addWidget(progress_);
    column->addWidget(delete_);

    connect(avatarButton_, &QAbstractButton::clicked, this, &AccountCard::chooseImage);
    connect(signOut_, &QAbstractButton::clicked, this, [this] {
        context_.shell.signOut(this, [](const std::optional<identity::IdentityError>& error) {
            if (error) {
                qWarning().noquote() << "Sign out failed:" << error->text();
            }
        });
    });
    connect(delete_, &QAbstractButton::clicked, this, &AccountCard::confirmDeletion);
    connect(importRow_, &QAbstractButton::clicked, this, &AccountCard::importHighlights);
    connect(exportRow_, &QAbstractButton::clicked, this, &AccountCard::exportData);
    connect(&context_.identity, &identity::Identity::sessionKeepingChanged, this,
            &AccountCard::refreshKeepingNote);
    // The note is refreshed on session changes as well as on its own signal, since either may
    // alter whether the sign-in is being kept.
    connect(&context_.identity, &identity::Identity::changed, this, &AccountCard::refreshKeepingNote);
    refreshUser();
    refreshKeepingNote();
}

void AccountCard::refreshKeepingNote() {
    keepingNote_->setVisible(context_.identity.sessionKeptForThisRunOnly());
}

QStringList AccountCard::imageFilters() {
    return {tr("Images (*.png *.jpg *.jpeg *.gif *.webp)")};
}

// Without a source function or a signed-in user, the address and the avatar's name are cleared, so
// nothing of a previous user stays on the card.
void AccountCard::refreshUser() {
    const std::optional<SignedInUser> user = user_ ? user_() : std::nullopt;
    email_->setText(user ? user->email : QString());
    avatar_->setAccountName(user ? user->email : QString());
}

// Checks size and type, then shows the new picture at once and uploads it in the background. A
// failed upload puts the earlier picture back.
void AccountCard::chooseImage() {
    const std::optional<QString> path =
        context_.shell.fileDialogs().openFile(this, tr("Choose a profile picture"), imageFilters());
    if (!path || path->isEmpty()) {
        return;
    }
    const QFileInfo info(*path);
    // Checked before the file is opened or read, so an oversized file is never loaded into memory.
    // A file of exactly the limit is accepted.
    if (info.size() > kMaxImageBytes) {
        ui::MessageBar::show(this, tr("This image is larger than 10 MB. Please choose a smaller one."),
                             ui::MessageKind::Error);
        return;
    }
    // The type comes from the file's bytes, not its name, because the dialog's filter looks only
    // at extensions: a text file renamed to .png is refused here. The detected name is also what
    // the upload declares.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchContent);
    if (!kImageTypes.contains(type.name())) {
        ui::MessageBar::show(this, tr("Please choose a PNG, JPEG, GIF or WebP image."),
                             ui::MessageKind::Error);
        return;
    }
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        ui::MessageBar::show(this, tr("Could not read %1.").arg(info.fileName()), ui::MessageKind::Error);
        return;
    }
    const QByteArray image = file.readAll();
    // Remembered before picked_ is overwritten, for the rollback: if B is chosen while A is shown
    // and the upload fails, the callback restores A.
    const QString previous = picked_;
    picked_ = *path;
    avatar_->setFile(picked_);
    context_.identity.uploadProfileImage(
        image, info.fileName(), type.name(), this,
        [this, previous](const identity::IdentityResult<identity::ProfileImage>& result) {
            if (result.ok()) {
                return;
            }
            picked_ = previous;
            avatar_->setFile(previous);
            ui::MessageBar::show(this, tr("Failed to update the profile picture. Please try again."),
                                 ui::MessageKind::Error);
        });
}

// Asks for confirmation and deletes only on the dialog's explicit Delete result; closing it any
// other way changes nothing. Without a signed-in user, or with a dialog already held, it does
// nothing.
void AccountCard::confirmDeletion() {
    const std::optional<SignedInUser> user = user_ ? user_() : std::nullopt;
    if (!user || dialog_) {
        return;
    }
    auto* dialog = new AccountDeletionDialog(user->email, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog_ = dialog;
    // The user is captured by value, so the deletion works with the account named in the dialog
    // even if the card's source changes meanwhile.
    connect(dialog, &QDialog::finished, this, [this, user = *user](int result) {
        if (result == AccountDeletionDialog::Delete) {
            deleteAccount(user);
        }
    });
    dialog->open();
}

// The button stays disabled while the request runs, to prevent a second one. Failure enables it
// again, whereas success leaves it disabled and passes control to the shell with the id of the
// user it began with.
void AccountCard::deleteAccount(const SignedInUser& user) {
    delete_->setEnabled(false);
    context_.backend.deleteAccount().then(
        this,
        [this, user](const AccountDeletion& deletion) {
            // The backend reports whether the identity account went too; if not, the message tells
            // the user that the sign-in account still exists and where to delete it.
            const QString message =
                deletion.identityAccountDeleted
                    ? tr("Your account was deleted.")
                    : tr("Your Lumiquill data was deleted. Your sign-in account is managed by the identity "
                         "service; delete it there.");
            context_.shell.finishAccountDeletion(this, user.id, message);
        },
        [this](const RestError& error) {
            delete_->setEnabled(true);
            ui::MessageBar::show(this, tr("Failed to delete your account: %1").arg(userMessage(error)),
                                 ui::MessageKind::Error);
        });
}

void AccountCard::importHighlights() {
    const std::optional<QString> path = context_.shell.fileDialogs().openFile(
        this, tr("Import highlights"), HighlightImportScreen::fileFilters());
    if (path && !path->isEmpty()) {
        openHighlightImport(context_, this, *path);
    }
}

// Runs one export at a time: export_ holds the running job, blocks another start and is cleared
// when the job finishes. The target is chosen first, so cancelling leaves the row and progress bar
// untouched.
void AccountCard::exportData() {
    if (export_) {
        return; // one at a time
    }
    const std::optional<FileDialogs::SaveChoice> choice = context_.shell.fileDialogs().saveFile(
        this, tr("Export my data"), DataExport::suggestedName(context_.clock.now()),
        DataExport::fileFilters());
    if (!choice || choice->path.isEmpty()) {
        return;
    }
    auto* job = new DataExport(context_.backend, choice->path, DataExport::formatFor(*choice), this);
    export_ = job;
    exportRow_->setEnabled(false);
    // An earlier export may have left a real range behind, so the bar is set back to busy.
    progress_->setRange(0, 0);
    progress_->setVisible(true);
    connect(job, &DataExport::progress, this, [this](qint64 received, qint64 total) {
        // Without a known total the bar stays busy. The added 1 keeps the range from being empty
        // for small exports: 500 bytes give 0 to 1, where 0 to 0 would mean busy again. For
        // 5,000,000 bytes the range ends at 4883 and the last value is 4882.
        if (total > 0) {
            // QProgressBar counts in int; kilobytes keep large exports in range.
            progress_->setRange(0, int(total / 1024) + 1);
            progress_->setValue(int(received / 1024));
        }
    });
    connect(job, &DataExport::finished, this, [this, job](bool ok, const QString& message) {
        progress_->setVisible(false);
        exportRow_->setEnabled(true);
        ui::MessageBar::show(this, message, ok ? ui::MessageKind::Success : ui::MessageKind::Error);
        export_ = nullptr;
        // The job is the sender of the signal being handled, so its deletion is left to the event
        // loop.
        job->deleteLater();
    });
    // Started only after both signals are connected, so an early result is not missed.
    job->start();
}
