/*
 * Holds a vertical run of widgets made by a factory and replaces them all on each setItems().
 */
#include "screens/summaries/card_column.h"

#include <QVBoxLayout>

CardColumn::CardColumn(QWidget* parent)
    : QWidget(parent)
    , column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
}

void CardColumn::setItems(int count, Factory factory) {
    // Deleting a widget also takes it out of the layout, so the new items start from an empty
    // column.
    for (QWidget* item : items_)
        delete item;
    items_.clear();
    for (int i = 0; i < count; ++i) {
        QWidget* item = factory(i);
        column_->addWidget(item);
        items_.push_back(item);
    }
}

QWidget* CardColumn::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[size_t(index)] : nullptr;
}

void CardColumn::setSpacing(int spacing) {
    column_->setSpacing(spacing);
}
