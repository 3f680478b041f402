#pragma once

#include <QWidget>

// The gallery's window: an app bar, one scrolling page with every widget of the kit in its states,
// and a bottom navigation bar.
class GalleryWindow : public QWidget {
    Q_OBJECT
public:
    explicit GalleryWindow(QWidget* parent = nullptr);
};
