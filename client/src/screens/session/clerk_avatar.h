#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

// The round avatar of the user menu and the settings page: a grey circle of diameter `size`, with the
// image of `file` scaled to cover it and clipped to the circle when the file is a readable local image.
class ClerkAvatar : public QWidget {
    Q_OBJECT
public:
    explicit ClerkAvatar(int size, const QString& file = QString(), QWidget* parent = nullptr);

    int avatarSize() const { return size_; }
    bool hasImage() const { return !image_.isNull(); }
    void setFile(const QString& file);

    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int size_;
    QPixmap image_;
};
