#pragma once

#include "screens/common/form_screen.h"
#include "screens/imports/highlight_import_flow.h"

#include <QPointer>
#include <QStringList>

namespace ui {
class LinearProgress;
class StateView;
} // namespace ui

// "Import highlights" opened over the window for one file: while the file is read and checked a spinner,
// then the preview of the dry run (the file's name and kind, the counts in words, the problems with their
// lines, the first passages as cards) or what is wrong with the file, with "Retry". "Import" stores the
// highlights with a progress bar (the screen cannot be left meanwhile); on success the message bar says how
// many were added and how many were there already, and the screen closes. A failed import leaves the preview
// for another try. The file is read once a session exists (the sign-in paywall stands in front until then).
class HighlightImportScreen : public FormScreen {
    Q_OBJECT
public:
    HighlightImportScreen(ScreenContext& context, QString path, QWidget* parent = nullptr);

    // The open dialog's filters: every kind the server reads first, then each, then any file.
    static QStringList fileFilters();

    // Null until a session exists.
    HighlightImportFlow* flow() const { return flow_; }
    ui::StateView* stateView() const { return view_; }
    ui::LinearProgress* progress() const { return progress_; }
    ui::Button* importButton() const { return mainButton(); }

private:
    QWidget* buildContent();
    void showStage(HighlightImportFlow::Stage stage);
    void setLeavingEnabled(bool enabled);
    QWidget* previewPage();

    QString path_;
    QPointer<HighlightImportFlow> flow_;
    ui::StateView* view_ = nullptr;
    ui::LinearProgress* progress_ = nullptr;
};

// Opens the import of `path` over the window `from` belongs to.
void openHighlightImport(ScreenContext& context, const QWidget* from, const QString& path);
