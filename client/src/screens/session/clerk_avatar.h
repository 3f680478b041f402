#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

// The round avatar of the user menu and the settings page: a grey circle of diameter `size`, with the
// image of `file` scaled to cover it and clipped to the circle when the file is a readable local image,
// else with the account's initial in its middle.
class ClerkAvatar : public QWidget {
    Q_OBJECT
public:
    explicit ClerkAvatar(int size, const QString& file = QString(), QWidget* parent = nullptr);

    int avatarSize() const { return size_; }
    bool hasImage() const { return !image_.isNull(); }
    void setFile(const QString& file);
    // The account the avatar stands for, by its name or e-mail address: its first letter or digit, upper
    // case, shows where there is no image.
    void setAccountName(const QString& name);
    QString initial() const { return initial_; }

    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int size_;
    QPixmap image_;
    QString initial_;
};
