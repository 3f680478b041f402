#pragma once

#include "core/channel.h"
#include "core/entities.h"
#include "screens/screen_context.h"
#include "service/latest.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class HighlightDetailView;
namespace ui {
class Button;
class Chip;
class MarkdownView;
class StateView;
class TextLabel;
} // namespace ui

// One highlight in full, loaded by its id: the content as Markdown, its categories, tags, comment, source
// and creation date. Opened over the window from a highlight card or a summary. The app bar's "Edit"
// (Ctrl+E), usable once the highlight is shown, opens the capture screen's form filled with it. The app
// bar and its back arrow stay usable while the body stands behind the sign-in paywall.
class HighlightDetailScreen : public QWidget {
    Q_OBJECT
public:
    HighlightDetailScreen(ScreenContext& context, const QString& id, QWidget* parent = nullptr);

    QString highlightId() const { return id_; }
    ui::Button* editButton() const { return edit_; }
    // Null until a session exists.
    HighlightDetailView* view() const { return view_; }
    // Opens the edit form over the window; nothing before the highlight is shown.
    void edit();

private:
    ScreenContext& context_;
    QString id_;
    ui::Button* edit_ = nullptr;
    QPointer<HighlightDetailView> view_;
};

// The body of the detail screen, built once a session exists. It loads the highlight when it is built
// and again whenever the identity client's state changes. Only the newest request's answer counts; a
// failed reload keeps the highlight on screen, and a failure before any highlight says
// "Failed to load highlight." (with "Retry"). An edit of this highlight published on highlightChanged
// shows at once.
class HighlightDetailView : public QWidget {
    Q_OBJECT
public:
    HighlightDetailView(ScreenContext& context, const QString& id, QWidget* parent = nullptr);

    const std::optional<Highlight>& highlight() const { return highlight_; }
    ui::StateView* stateView() const { return view_; }

    // The shown highlight's widgets; empty or null before the first highlight arrives.
    ui::MarkdownView* contentView() const { return fields_.content; }
    QList<ui::Chip*> categoryChips() const { return fields_.categories; }
    QList<ui::Chip*> tagChips() const { return fields_.tags; }
    ui::TextLabel* commentLabel() const { return fields_.comment; }
    ui::TextLabel* sourceLabel() const { return fields_.source; }
    ui::TextLabel* dateLabel() const { return fields_.date; }

signals:
    void highlightShown();

private:
    struct Fields {
        ui::MarkdownView* content = nullptr;
        QList<ui::Chip*> categories;
        QList<ui::Chip*> tags;
        ui::TextLabel* comment = nullptr;
        ui::TextLabel* source = nullptr;
        ui::TextLabel* date = nullptr;
    };

    void load();
    void showHighlight();
    QWidget* buildCard();
    QWidget* buildChipRow(const QStringList& labels, bool lighter, QList<ui::Chip*>& chips, QWidget* parent);
    QWidget* buildSourceAndDate(QWidget* parent);

    ScreenContext& context_;
    QString id_;
    ui::StateView* view_;
    std::optional<Highlight> highlight_;
    Fields fields_;
    Latest<Highlight> load_;
    Subscription changed_;
};
