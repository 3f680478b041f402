/*
 * Shows the state of the notes sync and passes the reader's clicks on to context_.notesFolder. A
 * click calls setFolder, setEnabled, syncNow or rewriteAll there, and the widgets are filled from
 * status() in render(), which runs once at construction and again on each changed() notification.
 * The card keeps no copy of the folder, the switch state or the last outcome, so a new control
 * should read them from the status too.
 */
#include "screens/settings/notes_folder_card.h"

#include "screens/settings/settings_parts.h"
#include "ui/button.h"
#include "ui/switch.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

NotesFolderCard::NotesFolderCard(ScreenContext& context, QWidget* parent)
    : ui::Card(parent)
    , context_(context)
    , folder_(new ui::TextLabel(QString(), ui::TextRole::Body, this))
    , choose_(new ui::Button(tr("Choose folder…"), ui::ButtonKind::Outlined, this))
    , switch_(new ui::Switch(this))
    , syncNow_(new ui::Button(tr("Sync now"), ui::ButtonKind::Outlined, this))
    , rewrite_(new ui::Button(tr("Rewrite all"), ui::ButtonKind::Text, this))
    , status_(new ui::TextLabel(QString(), ui::TextRole::Secondary, this)) {
    settings_parts::makeBordered(this);
    setAccessibleName(tr("Notes Folder"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(contentMargins());
    column->setSpacing(ui::tokens::SpaceS);

    auto* intro =
        new ui::TextLabel(tr("Your highlights as Markdown notes, one file per source. What you write "
                             "outside the highlights' block is never changed."),
                          ui::TextRole::Secondary, this);
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto* folderRow = new QHBoxLayout;
    folder_->setWordWrap(true);
    folder_->setSelectable(true);
    choose_->setAccessibleName(tr("Choose notes folder"));
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(choose_, 0, Qt::AlignVCenter);
    column->addLayout(folderRow);

    auto* switchRow = new QHBoxLayout;
    switchRow->addWidget(new ui::TextLabel(tr("Keep in sync"), ui::TextRole::Body, this));
    switchRow->addStretch(1);
    switch_->setAccessibleName(tr("Keep notes folder in sync"));
    switchRow->addWidget(switch_);
    column->addLayout(switchRow);

    auto* actions = new QHBoxLayout;
    syncNow_->setAccessibleName(tr("Sync notes now"));
    rewrite_->setAccessibleName(tr("Rewrite all notes"));
    actions->addWidget(syncNow_);
    actions->addWidget(rewrite_);
    actions->addStretch(1);
    column->addLayout(actions);
    status_->setWordWrap(true);
    status_->setSelectable(true);
    column->addWidget(status_);

    connect(choose_, &QAbstractButton::clicked, this, &NotesFolderCard::chooseFolder);
    // Listens to clicked, not toggled: render() calls setChecked, which emits toggled but not
    // clicked, so showing a state never writes it back.
    connect(switch_, &QAbstractButton::clicked, this,
            [this](bool on) { context_.notesFolder.setEnabled(on); });
    connect(syncNow_, &QAbstractButton::clicked, this, [this] { context_.notesFolder.syncNow(); });
    connect(rewrite_, &QAbstractButton::clicked, this, [this] { context_.notesFolder.rewriteAll(); });
    // The callback captures this, so the subscription is held in a member and is destroyed
    // together with the card.
    subscriptions_.push_back(context_.notesFolder.changed().subscribe([this] { render(); }));
    // Without this first call the labels would stay empty, and the buttons enabled, until the
    // first change arrives.
    render();
}

// The order of the checks sets the priority: a running sync hides the previous outcome, then comes
// the case of no sync so far, and only then the time and result.
QString NotesFolderCard::statusText(const NotesFolderSync::Status& status) {
    if (status.running) {
        return tr("Syncing…");
    }
    if (!status.lastSyncAt) {
        // Without a folder the text is empty, which makes render() hide the line.
        return status.folder.isEmpty() ? QString() : tr("Not synced yet.");
    }
    // lastSyncAt holds a value from here on, because of the return above. The two-argument arg()
    // used below fills both places in one pass, so a "%1" inside lastMessage is left as it is.
    const QString when = QLocale().toString(status.lastSyncAt->toLocal().toQDateTime(), QLocale::ShortFormat);
    return status.lastSyncOk ? tr("Last sync %1: %2").arg(when, status.lastMessage)
                             : tr("Last sync %1 failed: %2").arg(when, status.lastMessage);
}

void NotesFolderCard::chooseFolder() {
    const std::optional<QString> path =
        context_.shell.fileDialogs().chooseFolder(this, tr("Choose a notes folder"));
    // A cancelled dialog or an empty path leaves the current folder alone. The label is not
    // touched here; it changes only in render().
    if (path && !path->isEmpty()) {
        context_.notesFolder.setFolder(*path);
    }
}

void NotesFolderCard::render() {
    // One snapshot serves the whole method, so the widgets can't show a mix of two states.
    const NotesFolderSync::Status status = context_.notesFolder.status();
    const bool chosen = !status.folder.isEmpty();
    folder_->setText(chosen ? QDir::toNativeSeparators(status.folder) : tr("No folder chosen"));
    // Reads the label back, so it must come after setText; it then also covers the "No folder
    // chosen" text.
    folder_->setAccessibleName(tr("Notes folder: %1").arg(folder_->text()));
    switch_->setChecked(status.enabled);
    switch_->setEnabled(chosen);
    // Both actions need a folder and the switch on, and they stay disabled during a sync so that a
    // second one can't be started from here.
    syncNow_->setEnabled(chosen && status.enabled && !status.running);
    rewrite_->setEnabled(chosen && status.enabled && !status.running);
    const QString line = statusText(status);
    status_->setText(line);
    status_->setAccessibleName(line);
    status_->setVisible(!line.isEmpty());
}
