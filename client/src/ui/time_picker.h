#pragma once

#include "ui/styles.h"

#include <QDialog>
#include <QTime>
#include <optional>

class QTimeEdit;

namespace ui {

// Picks a time of day (hours and minutes), shown in the user interface locale's short time form.
class TimePickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit TimePickerDialog(const QTime& initial, QWidget* parent = nullptr);

    QTime selectedTime() const;
    void setTime(const QTime& time);
    QTimeEdit* timeEdit() const { return edit_; }

    static std::optional<QTime> pick(QWidget* parent, const QTime& initial);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DialogStyle style_;
    QTimeEdit* edit_;
};

} // namespace ui
