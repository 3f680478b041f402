// The gallery's sections for dialogs, pickers and the navigation stack.
#include "ui/alert_dialog.h"
#include "ui/button.h"
#include "ui/date_picker.h"
#include "ui/gallery/gallery_section.h"
#include "ui/gallery/gallery_sections.h"
#include "ui/navigation_stack.h"
#include "ui/theme.h"
#include "ui/time_picker.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace ui;

namespace gallery {
namespace {

// ISO dates read the same in any locale: the first week of May 2024 gives "2024-05-01 -
// 2024-05-07".
QString rangeText(const DateRange& r) {
    return r.start.toString(Qt::ISODate) + QStringLiteral(" - ") + r.end.toString(Qt::ISODate);
}

// Makes a page for a zero-based depth, so depth 0 is titled "Page 1". Odd and even depths get
// different window colours in their palettes, to tell a page from the one below it. The page has
// no parent until the caller hands it on.
QWidget* stackPage(int depth) {
    auto* page = new QWidget;
    QPalette p = page->palette();
    p.setColor(QPalette::Window, color(depth % 2 ? tokens::SurfaceVariant : tokens::Surface));
    page->setPalette(p);
    auto* label = new QLabel(QStringLiteral("Page %1").arg(depth + 1), page);
    label->setFont(textFont(tokens::TextHeadline, true));
    label->setAlignment(Qt::AlignCenter);
    auto* column = new QVBoxLayout(page);
    column->addWidget(label);
    return page;
}

} // namespace

// One button per dialog, with all the handlers writing to the same result label. Each handler has
// its button as context object, so it is disconnected when the button goes, and uses the button's
// window as the dialog's parent.
QWidget* dialogSection() {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(tokens::SpaceM);
    auto* result = new QLabel(QStringLiteral("Nothing picked yet"));
    // Read once, when the section is built. The handlers keep this copy, so the limits of the
    // pickers do not move if the gallery stays open past midnight.
    const QDate today = QDate::currentDate();

    auto* alert = new Button(QStringLiteral("Alert dialog"), ButtonKind::Outlined);
    QObject::connect(alert, &Button::clicked, alert, [alert, result] {
        // The dialog lives on the stack: exec blocks until it closes, and it is destroyed when the
        // handler returns.
        AlertDialog dialog(QStringLiteral("Not logged in"), QStringLiteral("Sign in to see your highlights."),
                           alert->window());
        dialog.addAction(QStringLiteral("Cancel"), 0);
        dialog.addAction(QStringLiteral("Sign in"), 1, ButtonKind::FilledPill);
        // The numbers given to addAction come back from exec. Only 1 counts as signing in; any
        // other result is reported as a cancel.
        result->setText(dialog.exec() == 1 ? QStringLiteral("Alert: Sign in")
                                           : QStringLiteral("Alert: Cancel"));
    });
    auto* destructive = new Button(QStringLiteral("Delete dialog"), ButtonKind::Outlined);
    QObject::connect(destructive, &Button::clicked, destructive, [destructive, result] {
        AlertDialog dialog(QStringLiteral("Delete Highlight?"),
                           QStringLiteral("Are you sure you want to delete this highlight?"),
                           destructive->window());
        dialog.addAction(QStringLiteral("Cancel"), 0);
        dialog.addDestructiveAction(QStringLiteral("Delete"), 1);
        result->setText(dialog.exec() == 1 ? QStringLiteral("Delete dialog: Delete")
                                           : QStringLiteral("Delete dialog: Cancel"));
    });
    auto* date = new Button(QStringLiteral("Date picker"), ButtonKind::Outlined);
    date->setIconName(QStringLiteral("event"));
    QObject::connect(date, &Button::clicked, date, [date, result, today] {
        // A cancelled picker returns nothing and the label keeps its earlier text, unlike the
        // alerts above, which report a cancel. The limits allow 31 dates: today and the 30 days
        // before it.
        if (auto d = DatePickerDialog::pick(date->window(), today, today.addDays(-30), today))
            result->setText(QStringLiteral("Date: ") + d->toString(Qt::ISODate));
    });
    auto* range = new Button(QStringLiteral("Date-range picker"), ButtonKind::Outlined);
    range->setIconName(QStringLiteral("date_range"));
    QObject::connect(range, &Button::clicked, range, [range, result, today] {
        // Selectable from 1 January of the previous year up to today: on 2024-05-07 that is
        // 2023-01-01 to 2024-05-07. No initial range is passed, so the dialog starts with nothing
        // marked.
        if (auto r = DateRangePickerDialog::pick(range->window(), QDate(today.year() - 1, 1, 1), today))
            result->setText(QStringLiteral("Range: ") + rangeText(*r));
    });
    auto* time = new Button(QStringLiteral("Time picker"), ButtonKind::Outlined);
    time->setIconName(QStringLiteral("schedule"));
    QObject::connect(time, &Button::clicked, time, [time, result] {
        // Opens at 21:00. The chosen time is written in the button's locale, while the dates above
        // are in ISO form.
        if (auto t = TimePickerDialog::pick(time->window(), QTime(21, 0)))
            result->setText(QStringLiteral("Time: ") + time->locale().toString(*t, QLocale::ShortFormat));
    });
    grid->addWidget(alert, 0, 0);
    grid->addWidget(date, 0, 1);
    grid->addWidget(range, 0, 2);
    grid->addWidget(time, 0, 3);
    grid->addWidget(destructive, 0, 4);
    grid->addWidget(result, 1, 0, 1, 5);
    // The buttons fill columns 0 to 4; the empty column 5 takes the spare width, so they stay
    // together at the left.
    grid->setColumnStretch(5, 1);
    return section(QStringLiteral("Dialogs and pickers"), grid);
}

QWidget* navigationSection() {
    auto* column = new QVBoxLayout;
    auto* stack = new NavigationStack;
    stack->setMinimumHeight(140);
    // The first page goes in without a transition, so the stack has something to show from the
    // start.
    stack->push(stackPage(0), NavigationStack::Transition::None);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(tokens::SpaceS);
    const QList<QPair<QString, NavigationStack::Transition>> pushes = {
        {QStringLiteral("Push (scale)"), NavigationStack::Transition::Scale},
        {QStringLiteral("Push (slide)"), NavigationStack::Transition::Slide},
        {QStringLiteral("Push (fade)"), NavigationStack::Transition::Fade}};
    for (const auto& [text, transition] : pushes) {
        auto* b = new Button(text, ButtonKind::OutlinedPill);
        // The transition is copied into the handler, since the list it comes from is gone by the
        // time of a click. The count is read at the click, before the push: with one page on the
        // stack it is 1, and the new page is titled "Page 2".
        QObject::connect(b, &Button::clicked, stack,
                         [stack, t = transition] { stack->push(stackPage(stack->count()), t); });
        buttons->addWidget(b);
    }
    auto* pop = new Button(QStringLiteral("Pop"), ButtonKind::Text);
    auto* first = new Button(QStringLiteral("Pop to first"), ButtonKind::Text);
    QObject::connect(pop, &Button::clicked, stack, [stack] { stack->pop(); });
    QObject::connect(first, &Button::clicked, stack, &NavigationStack::popToFirst);
    buttons->addWidget(pop);
    buttons->addWidget(first);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // The stack takes the height left over by the row of buttons.
    column->addWidget(stack, 1);
    return section(QStringLiteral("Navigation stack"), column);
}

} // namespace gallery
