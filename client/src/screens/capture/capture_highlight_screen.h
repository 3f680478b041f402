#pragma once

#include "screens/common/form_screen.h"
#include "screens/screen_context.h"

#include <QStringList>
#include <QWidget>
#include <vector>

namespace ui {
class Button;
class FlowLayout;
class IconButton;
class TextField;
class TextLabel;
} // namespace ui

// The form of the full capture screen: a highlight (required), an optional source and comment, and tags
// added one by one (no duplicates, exact comparison, order kept). save() validates, posts the highlight
// as the signed-in user, announces it on highlightUpdate and, once the server has it, shows "Highlight
// saved successfully!" and asks to be closed; a refused save shows "Failed to save highlight. Please try
// again." and keeps everything typed. Save is disabled while a post is under way, so one press makes one
// highlight.
class CaptureHighlightForm : public QWidget {
    Q_OBJECT
public:
    explicit CaptureHighlightForm(ScreenContext& context, QWidget* parent = nullptr);

    // Adds `text` as a tag unless it is empty or already there; true when added (the input is cleared).
    bool addTag(const QString& text);
    void removeTag(const QString& text);
    void save();

    const QStringList& tags() const { return tags_; }
    bool isSaving() const { return saving_; }
    ui::TextField* sourceField() const { return source_; }
    ui::TextField* highlightField() const { return highlight_; }
    ui::TextField* commentField() const { return comment_; }
    ui::TextField* tagInput() const { return tagInput_; }
    ui::IconButton* addTagButton() const { return addTag_; }
    QWidget* tagChips() const { return chips_; }

signals:
    void closeRequested();
    void savingChanged(bool saving);

private:
    QWidget* buildHeader();
    QWidget* buildFieldsCard();
    QWidget* buildTagsCard();
    void renderTags();
    void setSaving(bool saving);

    ScreenContext& context_;
    ui::TextField* source_ = nullptr;
    ui::TextField* highlight_ = nullptr;
    ui::TextField* comment_ = nullptr;
    ui::TextField* tagInput_ = nullptr;
    ui::IconButton* addTag_ = nullptr;
    QWidget* chips_ = nullptr;
    ui::FlowLayout* chipFlow_ = nullptr;
    QStringList tags_;
    bool saving_ = false;
};

// The full capture screen, opened over the window from Home and the Library: the title bar "New
// Highlight" with back, "Cancel" and "Save", and the form behind the sign-in paywall.
class CaptureHighlightScreen : public FormScreen {
    Q_OBJECT
public:
    explicit CaptureHighlightScreen(ScreenContext& context, QWidget* parent = nullptr);

    // Null until a session exists (the paywall builds the form then).
    CaptureHighlightForm* form() const { return form_; }
    ui::Button* saveButton() const { return mainButton(); }

private:
    CaptureHighlightForm* form_ = nullptr;
};
