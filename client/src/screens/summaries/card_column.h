#pragma once

#include <QWidget>
#include <functional>
#include <vector>

class QVBoxLayout;

// The column the Summaries list puts its cards in, with the interface of a column that builds its items
// only as they come near the viewport. This one builds them all at once.
class CardColumn : public QWidget {
    Q_OBJECT
public:
    using Factory = std::function<QWidget*(int index)>;

    explicit CardColumn(QWidget* parent = nullptr);

    void setItems(int count, Factory factory);
    int count() const { return int(items_.size()); }
    int builtCount() const { return int(items_.size()); }
    QWidget* itemAt(int index) const;
    void setSpacing(int spacing);

private:
    QVBoxLayout* column_;
    std::vector<QWidget*> items_;
};
