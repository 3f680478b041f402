#pragma once

#include "screens/screen_context.h"

// The desktop's own file dialogs (QFileDialog), window-modal over the screen that asks.
class DesktopFileDialogs final : public FileDialogs {
public:
    std::optional<SaveChoice> saveFile(QWidget* parent, const QString& title, const QString& suggestedName,
                                       const QStringList& filters) override;
    std::optional<QString> openFile(QWidget* parent, const QString& title,
                                    const QStringList& filters) override;
    std::optional<QString> chooseFolder(QWidget* parent, const QString& title) override;
};
