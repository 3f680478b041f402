#pragma once

#include "core/entities.h"
#include "screens/common/form_screen.h"
#include "screens/screen_context.h"

#include <QStringList>
#include <QWidget>
#include <optional>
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
//
// Editing, the form starts filled with a highlight's content, source, comment and tags (its header shows
// the day it was captured) and save() sends the changed fields for that highlight instead; on the
// server's answer it publishes the highlight as the server now holds it on highlightChanged, shows
// "Highlight saved successfully!" and asks to be closed. A refused edit shows userMessage() of the error
// and keeps everything typed.
class CaptureHighlightForm : public QWidget {
    Q_OBJECT
public:
    explicit CaptureHighlightForm(ScreenContext& context, QWidget* parent = nullptr);
    CaptureHighlightForm(ScreenContext& context, const Highlight& editing, QWidget* parent = nullptr);

    // Adds `text` as a tag unless it is empty or already there; true when added (the input is cleared).
    bool addTag(const QString& text);
    void removeTag(const QString& text);
    void save();

    const QStringList& tags() const { return tags_; }
    bool isEditing() const { return editing_.has_value(); }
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
    void insert();
    void update();
    void saved();

    ScreenContext& context_;
    ui::TextField* source_ = nullptr;
    ui::TextField* highlight_ = nullptr;
    ui::TextField* comment_ = nullptr;
    ui::TextField* tagInput_ = nullptr;
    ui::IconButton* addTag_ = nullptr;
    ui::TextLabel* day_ = nullptr;
    QWidget* chips_ = nullptr;
    ui::FlowLayout* chipFlow_ = nullptr;
    QStringList tags_;
    bool saving_ = false;
    std::optional<Highlight> editing_;
};

// The full capture screen, opened over the window from Home and the Library: the title bar "New
// Highlight" with back, "Cancel" and "Save", and the form behind the sign-in paywall. Opened from a
// highlight's detail to edit it, the bar says "Edit Highlight" and the form starts filled.
class CaptureHighlightScreen : public FormScreen {
    Q_OBJECT
public:
    explicit CaptureHighlightScreen(ScreenContext& context, QWidget* parent = nullptr);
    CaptureHighlightScreen(ScreenContext& context, const Highlight& editing, QWidget* parent = nullptr);

    // Null until a session exists (the paywall builds the form then).
    CaptureHighlightForm* form() const { return form_; }
    ui::Button* saveButton() const { return mainButton(); }

private:
    CaptureHighlightScreen(ScreenContext& context, std::optional<Highlight> editing, QWidget* parent);

    CaptureHighlightForm* form_ = nullptr;
};
