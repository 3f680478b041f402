#pragma once

#include "screens/screen_context.h"
#include "ui/card.h"

#include <vector>

namespace ui {
class Button;
class Switch;
class TextLabel;
} // namespace ui

// The "Notes Folder" card: the folder the library is mirrored into as Markdown notes ("Choose folder…"),
// the switch that keeps it in sync, "Sync now", "Rewrite all" (every note again, files the reader deleted
// included) and the time and outcome of the last sync. It only shows and asks: the application runs the
// syncs (ScreenContext::notesFolder) and the card follows its status.
class NotesFolderCard : public ui::Card {
    Q_OBJECT
public:
    explicit NotesFolderCard(ScreenContext& context, QWidget* parent = nullptr);

    ui::TextLabel* folderLabel() const { return folder_; }
    ui::Button* chooseButton() const { return choose_; }
    ui::Switch* syncSwitch() const { return switch_; }
    ui::Button* syncNowButton() const { return syncNow_; }
    ui::Button* rewriteButton() const { return rewrite_; }
    ui::TextLabel* statusLabel() const { return status_; }

    // The status line for a status, as the card shows it.
    static QString statusText(const NotesFolderSync::Status& status);

private:
    void chooseFolder();
    void render();

    ScreenContext& context_;
    ui::TextLabel* folder_;
    ui::Button* choose_;
    ui::Switch* switch_;
    ui::Button* syncNow_;
    ui::Button* rewrite_;
    ui::TextLabel* status_;
    std::vector<Subscription> subscriptions_;
};
