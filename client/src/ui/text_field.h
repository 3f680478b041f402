#pragma once

#include "ui/styles.h"

#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace ui {

class AnimatedValue;

// A Material text field: outlined or borderless, with a floating label, a hint shown only while the
// field is empty, an optional prefix icon and an error text under it. One line wraps a QLineEdit
// (Enter submits); more lines wrap a QPlainTextEdit whose height follows its text between the minimum
// and maximum number of lines and scrolls beyond. Assistive technology finds the editor named by the
// label (or the accessible label) and described by the error text.
class TextField : public QWidget {
    Q_OBJECT
public:
    enum class Variant { Outlined, Borderless };
    // Returns the error text for a value, or nothing when the value is acceptable.
    using Validator = std::function<std::optional<QString>(const QString&)>;

    explicit TextField(Variant variant = Variant::Outlined, QWidget* parent = nullptr);
    TextField(Variant variant, int minLines, int maxLines, QWidget* parent = nullptr);
    ~TextField() override;

    // A drop-down choice in the same frame, with the same label and error text. Its text is the chosen
    // entry's text; comboBox() gives the entries and their data.
    static TextField* dropdown(Variant variant, const QStringList& choices, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QString label() const { return label_; }
    void setLabel(const QString& label);
    QString hint() const { return hint_; }
    void setHint(const QString& hint);
    // The editor's name for assistive technology where the field shows no label (a search box with a
    // hint alone); a label, where there is one, is the name. The field itself is only a frame: a name
    // given to it would not reach the editor that holds the text.
    void setAccessibleLabel(const QString& name);
    void setPrefixIcon(const QString& iconName);
    // The label normally rests inside an empty, unfocused field; here it always stays above the text.
    void setLabelAlwaysFloating(bool always);

    void setValidator(Validator validator) { validator_ = std::move(validator); }
    // Validates on every edit by the user (not on setText) instead of only when validate() is called.
    void setValidateOnChange(bool on) { validateOnChange_ = on; }
    // Runs the validator and shows its error text (or clears it). True when the value is acceptable.
    bool validate();
    QString errorText() const { return error_; }
    void setErrorText(const QString& error);

    bool isMultiLine() const { return plain_ != nullptr; }
    int minLines() const { return minLines_; }
    int maxLines() const { return maxLines_; }
    int visibleLines() const { return visibleLines_; }
    QLineEdit* lineEdit() const { return line_; }
    QComboBox* comboBox() const { return combo_; }
    QPlainTextEdit* plainTextEdit() const { return plain_; }
    QWidget* editor() const;

    void setFieldStyle(const TextFieldStyle& style);
    const TextFieldStyle& fieldStyle() const { return style_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void textChanged(const QString& text);
    // Enter in a single-line field.
    void submitted(const QString& text);
    void focusChanged(bool focused);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TextField(Variant variant, int minLines, int maxLines, const QStringList* choices, QWidget* parent);
    void createEditor(const QStringList* choices);
    void onTextEdited();
    void refreshFloat();
    void refreshHint();
    void updateVisibleLines();
    void describeEditor();
    void placeEditor();
    bool floating() const;
    int labelHeight() const;
    int editorHeight() const;
    int topInset() const;
    int boxHeight() const;
    int errorHeight() const;
    QRectF boxRect() const;
    int textLeft() const;
    void paintLabel(QPainter& p, const QRectF& box, const QColor& color);

    Variant variant_;
    int minLines_;
    int maxLines_;
    int visibleLines_ = 1;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* plain_ = nullptr;
    QComboBox* combo_ = nullptr;
    QLabel* comboLabel_ = nullptr; // never shown: names the drop-down to assistive technology
    QString label_, hint_, icon_, error_, accessibleLabel_;
    bool alwaysFloating_ = false;
    bool validateOnChange_ = false;
    bool settingText_ = false;
    Validator validator_;
    TextFieldStyle style_;
    AnimatedValue* float_;
    AnimatedValue* focus_;
};

} // namespace ui
