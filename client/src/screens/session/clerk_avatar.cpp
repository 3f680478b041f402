#include "screens/session/clerk_avatar.h"

#include "ui/theme.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

ClerkAvatar::ClerkAvatar(int size, const QString& file, QWidget* parent)
    : QWidget(parent)
    , size_(size) {
    setFixedSize(size, size);
    setFile(file);
}

void ClerkAvatar::setFile(const QString& file) {
    // Only a local file counts; anything that does not load as an image leaves the plain circle.
    image_ = QPixmap();
    if (!file.isEmpty() && QFileInfo(file).isFile())
        image_.load(file);
    update();
}

void ClerkAvatar::setAccountName(const QString& name) {
    initial_.clear();
    for (const QChar c : name)
        if (c.isLetterOrNumber()) {
            initial_ = QString(c).toUpper();
            break;
        }
    update();
}

void ClerkAvatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, size_, size_);
    QPainterPath clip;
    clip.addEllipse(circle);
    p.fillPath(clip, ui::color(ui::tokens::Outline));
    if (image_.isNull()) {
        QFont font = this->font();
        font.setPixelSize(std::max(1, size_ * 9 / 20));
        font.setBold(true);
        p.setFont(font);
        p.setPen(ui::color(ui::tokens::Primary));
        p.drawText(circle, Qt::AlignCenter, initial_);
        return;
    }
    // Cover: scale so the shorter side fills the circle, centre the rest and clip it away.
    const QPixmap scaled =
        image_.scaled(size_, size_, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QPoint offset((size_ - scaled.width()) / 2, (size_ - scaled.height()) / 2);
    p.setClipPath(clip);
    p.drawPixmap(offset, scaled);
}
