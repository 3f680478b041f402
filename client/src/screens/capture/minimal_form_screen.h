#pragma once

#include <QWidget>
#include <functional>
#include <optional>

namespace ui {
class Button;
class TextField;
} // namespace ui

// The whole content of a capture window: the captured text plus an optional source, comment and tags.
// Saving sends one capture message to the main window, which closes this window; the form itself
// neither closes nor clears.
class MinimalFormPage : public QWidget {
    Q_OBJECT
public:
    // A method call to another window: target window id, method name, argument. Not waited for.
    using MethodCall = std::function<void(int targetId, const QString& method, const QString& argument)>;

    MinimalFormPage(const std::optional<QString>& highlight, MethodCall invokeMethod,
                    QWidget* parent = nullptr);

    // Replaces the captured text (nothing: an empty field).
    void setHighlight(const std::optional<QString>& highlight);
    // Fills the Source field, which the user may change or clear; nothing leaves it empty.
    void setSource(const std::optional<QString>& source);

    ui::TextField* sourceField() const { return m_source; }
    ui::TextField* highlightField() const { return m_highlight; }
    ui::TextField* commentField() const { return m_comment; }
    ui::TextField* tagsField() const { return m_tags; }
    ui::Button* saveButton() const { return m_save; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void saveForm();

    MethodCall m_invokeMethod;
    ui::TextField* m_source;
    ui::TextField* m_highlight;
    ui::TextField* m_comment;
    ui::TextField* m_tags;
    ui::Button* m_save;
    QWidget* m_bar;
    bool m_firstFrameSeen = false;
};
