#pragma once

#include "core/entities.h"
#include "screens/screen_context.h"
#include "ui/painted_text_card.h"

#include <functional>

namespace ui {
class IconButton;
class Spinner;
} // namespace ui

// One summary in the Summaries list: its title on one line, its text as written (Markdown marks are not
// rendered here) cut at 1024 UTF-16 units, and its date line, all selectable; a "View Summary" button in
// the top right corner. A summary the server is still writing says so, with a spinner, instead of an
// empty text.
//
// The list holds up to a thousand of these, so the card paints its three texts itself; the button and
// the spinner are its only child widgets.
class SummaryCard : public ui::PaintedTextCard {
    Q_OBJECT
public:
    using Action = std::function<void(SummaryCard&)>;

    SummaryCard(const Summary& summary, Action onView, QWidget* parent = nullptr);

    // A card of the list: View opens the summary's detail over the window.
    static SummaryCard* forList(ScreenContext& context, const Summary& summary, QWidget* parent = nullptr);

    const Summary& summary() const { return summary_; }
    bool isBeingWritten() const { return !summary_.processed; }
    // The texts as shown; the painted texts are these, in this order.
    QString titleText() const { return paintedText(kTitle); }
    QString bodyText() const { return paintedText(kBody); }
    QString dateText() const { return paintedText(kDate); }
    ui::IconButton* viewButton() const { return view_; }

    QSize minimumSizeHint() const override;

protected:
    int arrange(int width) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int kTitle = 0;
    static constexpr int kBody = 1;
    static constexpr int kDate = 2;

    Summary summary_;
    ui::IconButton* view_;
    ui::Spinner* spinner_ = nullptr;
    QRect viewRect_;
    QRect spinnerRect_;
};
