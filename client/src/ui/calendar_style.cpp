#include "calendar_style.h"

#include "theme.h"

#include <QCalendarWidget>
#include <QTextCharFormat>

namespace ui {

void styleCalendar(QCalendarWidget* calendar) {
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    calendar->setFont(textFont(tokens::TextBody));
    QPalette p = calendar->palette();
    p.setColor(QPalette::Base, color(tokens::Surface));
    p.setColor(QPalette::AlternateBase, color(tokens::Surface));
    p.setColor(QPalette::Highlight, color(tokens::Primary));
    p.setColor(QPalette::HighlightedText, color(tokens::OnPrimary));
    calendar->setPalette(p);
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
    weekend.setForeground(color(tokens::OnSurface));
    calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
}

} // namespace ui
