/*
 * Applies the theme's font and colours to a calendar by four routes: its palette, the icons of its
 * two month buttons, a style sheet for the month bar, and text formats for the day names and
 * weekends. It sets no formats for single dates, which leaves those to the caller.
 */
#include "ui/calendar_style.h"

#include "ui/icon.h"
#include "ui/theme.h"

#include <QCalendarWidget>
#include <QTextCharFormat>
#include <QToolButton>

namespace ui {

void styleCalendar(QCalendarWidget* calendar) {
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    calendar->setFont(textFont(tokens::TextBody));
    QPalette p = calendar->palette();
    p.setColor(QPalette::Base, color(tokens::Surface));
    // QCalendarWidget paints the day-name row with AlternateBase, so giving it the same colour as
    // Base makes the row blend in with the days.
    p.setColor(QPalette::AlternateBase, color(tokens::Surface));
    p.setColor(QPalette::Highlight, color(tokens::Primary));
    p.setColor(QPalette::HighlightedText, color(tokens::OnPrimary));
    // Dates outside the selectable range: faint text on the same surface.
    p.setColor(QPalette::Disabled, QPalette::Base, color(tokens::Surface));
    p.setColor(QPalette::Disabled, QPalette::Text, color(tokens::Outline));
    calendar->setPalette(p);
    const QColor arrow = color(tokens::OnSurface);
    // The arrows are reached by the object names Qt gives its internal buttons; if a lookup finds
    // nothing, that button keeps the icon it has.
    if (auto* prev = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")))
        prev->setIcon(Icon::icon(QStringLiteral("chevron_left"), arrow));
    if (auto* next = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth")))
        next->setIcon(Icon::icon(QStringLiteral("chevron_right"), arrow));
    // The month bar: a plain surface with dark text instead of the style's highlighted strip.
    calendar->setStyleSheet(
        QStringLiteral("#qt_calendar_navigationbar { background: %1; }"
                       "#qt_calendar_navigationbar QToolButton { color: %2; font-weight: bold;"
                       " background: transparent; border: none; padding: 4px 8px; }"
                       "#qt_calendar_navigationbar QToolButton:hover { background: %3;"
                       " border-radius: %4px; }")
            .arg(color(tokens::Surface).name(), color(tokens::OnSurface).name(),
                 color(tokens::SurfaceVariant).name())
            .arg(tokens::RadiusField));
    QTextCharFormat header;
    header.setForeground(color(tokens::SecondaryText));
    header.setFontWeight(QFont::Bold);
    calendar->setHeaderTextFormat(header);
    QTextCharFormat weekend;
    // Qt draws weekend days in red by default; this gives them the ordinary text colour.
    weekend.setForeground(color(tokens::OnSurface));
    calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
}

} // namespace ui
