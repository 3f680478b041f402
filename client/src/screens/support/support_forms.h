#pragma once

#include "screens/support/support_screens.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace ui {
class RadioButton;
}

// General feedback: a title and a description.
class FeedbackForm : public SupportForm {
    Q_OBJECT
public:
    explicit FeedbackForm(QWidget* parent = nullptr);

    bool validate() override;
    Pending<void> send(Backend& backend) override;
    QString successMessage() const override;
    int maximumCardWidth() const override { return 1420; }

    ui::TextField* titleField() const { return title_; }
    ui::TextField* descriptionField() const { return description_; }

private:
    ui::TextField* title_;
    ui::TextField* description_;
};

// A bug report: title, description, steps, expected and actual behaviour, all required.
class BugReportForm : public SupportForm {
    Q_OBJECT
public:
    explicit BugReportForm(QWidget* parent = nullptr);

    bool validate() override;
    Pending<void> send(Backend& backend) override;
    QString successMessage() const override;
    int maximumCardWidth() const override { return 768; }

    // In the form's order: title, description, steps, expected, actual.
    const QList<ui::TextField*>& fields() const { return fields_; }

private:
    QList<ui::TextField*> fields_;
};

// A vote for one of the planned features, or an idea of one's own under "Other".
class FeatureRequestForm : public SupportForm {
    Q_OBJECT
public:
    explicit FeatureRequestForm(QWidget* parent = nullptr);

    static QStringList featureNames();

    bool validate() override;
    Pending<void> send(Backend& backend) override;
    QString successMessage() const override;
    int maximumCardWidth() const override { return 1024; }

    std::optional<QString> chosenFeature() const { return chosen_; }
    const QList<ui::RadioButton*>& choices() const { return choices_; }
    ui::TextField* ideaField() const { return idea_; }

private:
    void choose(const QString& feature);

    QList<ui::RadioButton*> choices_;
    ui::TextField* idea_;
    std::optional<QString> chosen_;
};
