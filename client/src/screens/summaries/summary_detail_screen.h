#pragma once

#include "core/entities.h"
#include "screens/screen_context.h"
#include "service/latest.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class ProcessingPoll;
class QScrollArea;
namespace ui {
class IconTextRow;
class MarkdownView;
class StateView;
class TextLabel;
} // namespace ui

// One generated summary in full, loaded by its id, opened over the window from a summary card. The app
// bar "Summary Details" and its back arrow stay usable while the body stands behind the sign-in paywall.
class SummaryDetailScreen : public QWidget {
    Q_OBJECT
public:
    SummaryDetailScreen(ScreenContext& context, const QString& id, QWidget* parent = nullptr);

    QString summaryId() const { return id_; }

private:
    QString id_;
};

// The body of the detail screen: a card with the title, the text as Markdown (as tall as it needs, or
// scrolling by itself where the window is too low), the highlights the summary cites (only while the
// window is at least 600 pixels wide; a click opens one with a slide) and the date line. It loads when built
// and again whenever the identity client's state changes; only the newest answer counts. A failed first load
// says "Failed to load summary." with "Retry"; a failed reload keeps the card. While the summary is still
// being written it reloads quietly every few seconds, for a few minutes at most, and not while hidden.
class SummaryDetailView : public QWidget {
    Q_OBJECT
public:
    // Below this window width the highlights are left out.
    static constexpr int HighlightsMinWindowWidth = 600;

    SummaryDetailView(ScreenContext& context, const QString& id, QWidget* parent = nullptr);

    const std::optional<Summary>& summary() const { return summary_; }
    ui::StateView* stateView() const { return view_; }
    ProcessingPoll* poll() const { return poll_; }

    // The shown summary's widgets; null or empty before the first summary arrives.
    ui::TextLabel* titleLabel() const { return fields_.title; }
    ui::MarkdownView* textView() const { return fields_.text; }
    // The whole highlights block (divider, caption, list); null for a summary that cites none.
    QWidget* highlightsBlock() const { return fields_.highlights; }
    QList<ui::IconTextRow*> highlightRows() const { return fields_.rows; }
    ui::TextLabel* dateLabel() const { return fields_.date; }

    void load();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Fields {
        ui::TextLabel* title = nullptr;
        ui::MarkdownView* text = nullptr;
        QWidget* highlights = nullptr;
        QScrollArea* highlightsScroll = nullptr;
        QList<ui::IconTextRow*> rows;
        ui::TextLabel* date = nullptr;
    };

    void showSummary();
    QWidget* buildHighlights(QWidget* parent);
    void fitToWindow();

    ScreenContext& context_;
    QString id_;
    ui::StateView* view_;
    ProcessingPoll* poll_;
    std::optional<Summary> summary_;
    Fields fields_;
    Latest<Summary> load_;
    QPointer<QWidget> watchedWindow_;
};
