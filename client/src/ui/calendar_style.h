#pragma once

class QCalendarWidget;

namespace ui {

// Dresses a QCalendarWidget in the kit's look (surface, single-letter day names, no grid).
void styleCalendar(QCalendarWidget* calendar);

} // namespace ui
