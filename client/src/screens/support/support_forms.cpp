/*
 * Builds the feedback, bug report and feature request forms, which share one contract. A
 * constructor lays out the inputs, validate() marks what is wrong and tells whether the form may
 * be sent, send() packs the inputs into a request body for the backend, and successMessage()
 * supplies the text for a completed request. send() does not validate by itself, so validate() has
 * to come first. Feedback and bug reports consist of required text fields, while the feature form
 * combines a list of choices with one text field that matters only for "Other".
 */
#include "screens/support/support_forms.h"

#include "service/backend.h"
#include "service/support_rest_service.h"
#include "ui/radio_button.h"
#include "ui/text_field.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QVBoxLayout>

namespace {

// Passing the form to QVBoxLayout installs the column as the form's layout, so callers that need
// no further access may ignore the returned pointer.
QVBoxLayout* formColumn(QWidget* form) {
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ui::tokens::SpaceM);
    return column;
}

// Every field shows its error, not only the first one that fails.
bool validateAll(const QList<ui::TextField*>& fields) {
    // validate() stands on the left of && so that it runs even after an earlier failure; with the
    // operands swapped, the first invalid field would stop the later ones from showing their
    // errors. If the first of five fields fails, the other four are still checked and the result
    // is false.
    bool ok = true;
    for (ui::TextField* field : fields)
        ok = field->validate() && ok;
    return ok;
}

// The entries follow the order of featureNames(), one description for each choice. The two lists
// are separate, so a feature added, renamed or moved in one needs the same change in the other.
const QStringList kFeatureDescriptions{
    QStringLiteral("- Customizable Summarization Styles: Define how your summaries are generated, adjusting "
                   "length, tone, and detail."),
    QStringLiteral(
        "- Categorized Summary Organization: Automatically group summaries based on topic, project, "
        "or study area."),
    QStringLiteral(
        "- Actionable Task Extraction: Convert highlights into tasks and to-do lists automatically."),
    QStringLiteral("- Summary-Based Notifications: Get alerts based on scheduled summaries or important "
                   "highlights."),
    QStringLiteral(
        "- AI Chatbot for Summary Queries: Ask questions and get AI-driven responses based on your "
        "saved summaries."),
    QStringLiteral(
        "- Advanced Search & Filtering: Quickly find summaries based on keywords, themes, or dates."),
    QStringLiteral(
        "- Enhanced User Interface: Improve usability, accessibility, and overall design aesthetics."),
    QStringLiteral(
        "- AI-Powered Summary Improvements: Improve summary accuracy and contextual relevance using "
        "advanced AI."),
    QStringLiteral("- Web App Version: Access Lumiquill seamlessly from any device with a browser."),
    QStringLiteral("- Smart Summary Formatting & Tone Adjustments: Automatically refine summaries for "
                   "readability, conciseness, or depth."),
    QStringLiteral("- AI-Driven Summary Insights & Recommendations: Get AI-powered suggestions based on your "
                   "stored summaries."),
    QStringLiteral("- Developer API for Summary Integration: Allow third-party apps to integrate "
                   "Lumiquill\u2019s summarization capabilities."),
    QStringLiteral("- Other: Propose your own feature!"),
};

// Shared by the list of choices and by the comparisons in choose() and validate(), so the choice
// that opens the idea field cannot drift from the text it is compared with.
const QString kOther = QStringLiteral("Other");

} // namespace

FeedbackForm::FeedbackForm(QWidget* parent)
    : SupportForm(parent) {
    formColumn(this);
    title_ = addRequiredField(tr("Feedback Title"), tr("Enter a short title"), 1);
    description_ = addRequiredField(tr("Description"), tr("Describe your feedback"), 10);
}

bool FeedbackForm::validate() {
    return validateAll({title_, description_});
}

Pending<void> FeedbackForm::send(Backend& backend) {
    // The texts are passed on as typed; nothing is trimmed at this point.
    return backend.insertUserFeedback(userFeedbackBody(title_->text(), description_->text()));
}

QString FeedbackForm::successMessage() const {
    return tr("Feedback submitted successfully!");
}

BugReportForm::BugReportForm(QWidget* parent)
    : SupportForm(parent) {
    formColumn(this);
    // The position in fields_ gives a field its meaning: send() reads them by index. The chained
    // << operators are evaluated from left to right, so the fields are also created in this order.
    fields_ << addRequiredField(tr("Bug Title"), tr("Enter a short title"), 1)
            << addRequiredField(tr("Description"), tr("Describe the bug"), 3)
            << addRequiredField(tr("Steps to Reproduce"), tr("Explain how to reproduce it"), 3)
            << addRequiredField(tr("Expected Behavior"), tr("What should happen?"), 2)
            << addRequiredField(tr("Actual Behavior"), tr("What actually happened?"), 2);
}

bool BugReportForm::validate() {
    return validateAll(fields_);
}

Pending<void> BugReportForm::send(Backend& backend) {
    // Indexes 0 to 4 are title, description, steps, expected and actual behaviour, as the
    // constructor appended them. Reordering the fields there without changing this call would put
    // answers under the wrong headings.
    return backend.insertReportedBug(bugReportBody(fields_[0]->text(), fields_[1]->text(), fields_[2]->text(),
                                                   fields_[3]->text(), fields_[4]->text()));
}

QString BugReportForm::successMessage() const {
    return tr("Bug report submitted successfully!");
}

// Each name serves as the button's label, as its accessible name and as the value sent to the
// backend, so rewording one also changes what is submitted.
QStringList FeatureRequestForm::featureNames() {
    return {QStringLiteral("Customizable Summarization Styles"),
            QStringLiteral("Categorized Summary Organization"),
            QStringLiteral("Actionable Task Extraction"),
            QStringLiteral("Summary-Based Notifications"),
            QStringLiteral("AI Chatbot for Summary Queries"),
            QStringLiteral("Advanced Search & Filtering"),
            QStringLiteral("Enhanced User Interface"),
            QStringLiteral("AI-Powered Summary Improvements"),
            QStringLiteral("Web App Version"),
            QStringLiteral("Smart Summary Formatting & Tone Adjustments"),
            QStringLiteral("AI-Driven Summary Insights & Recommendations"),
            QStringLiteral("Developer API for Summary Integration"),
            kOther};
}

FeatureRequestForm::FeatureRequestForm(QWidget* parent)
    : SupportForm(parent) {
    QVBoxLayout* column = formColumn(this);
    // Replaces the wider spacing set by formColumn(), since this form stacks many short lines.
    column->setSpacing(ui::tokens::SpaceS);
    auto* intro = new ui::TextLabel(tr("Select a feature you would like to see in Lumiquill"),
                                    ui::TextRole::Body, this);
    intro->setItalic(true);
    intro->setWordWrap(true);
    column->addWidget(intro);
    column->addWidget(new ui::TextLabel(tr("Feature Descriptions:"), ui::TextRole::Title, this));
    for (const QString& line : kFeatureDescriptions) {
        auto* label = new ui::TextLabel(line, ui::TextRole::Body, this);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    column->addSpacing(ui::tokens::SpaceS);
    // The choices get a container with a column of their own, so they can stand without gaps while
    // the outer column keeps its spacing.
    auto* group = new QWidget(this);
    auto* groupColumn = new QVBoxLayout(group);
    groupColumn->setContentsMargins(0, 0, 0, 0);
    groupColumn->setSpacing(0);
    for (const QString& name : featureNames()) {
        auto* choice = new ui::RadioButton(name, group);
        choice->setAccessibleName(name);
        // toggled also fires with false when a choice is switched off. Reacting only to true keeps
        // that signal from overwriting the new choice, whichever of the two arrives first. The
        // name is captured by value because the loop variable ends with its iteration.
        connect(choice, &QAbstractButton::toggled, this, [this, name](bool on) {
            if (on)
                choose(name);
        });
        choices_ << choice;
        groupColumn->addWidget(choice);
    }
    column->addWidget(group);
    idea_ = new ui::TextField(ui::TextField::Variant::Outlined, 3, 3, this);
    idea_->setLabel(tr("Describe your idea"));
    // The validator returns the error text, or nullopt for valid input. Trimming first means that
    // an idea of only spaces or line breaks counts as empty.
    idea_->setValidator([](const QString& text) -> std::optional<QString> {
        if (text.trimmed().isEmpty())
            return tr("Please describe your feature");
        return std::nullopt;
    });
    // Hidden until choose() receives "Other", as nothing is selected at the start.
    idea_->setVisible(false);
    column->addWidget(idea_);
}

void FeatureRequestForm::choose(const QString& feature) {
    chosen_ = feature;
    // Runs for every new choice, so moving from "Other" to another feature hides the field again.
    idea_->setVisible(feature == kOther);
}

bool FeatureRequestForm::validate() {
    // The idea is required only with "Other". For another feature the || skips the field's
    // validator, which would otherwise put an error on a field the user cannot see.
    return chosen_ != kOther || idea_->validate();
}

Pending<void> FeatureRequestForm::send(Backend& backend) {
    return backend.insertFeatureRequest(featureRequestBody(chosen_, idea_->text()));
}

QString FeatureRequestForm::successMessage() const {
    return tr("Feature request submitted: ") + chosen_.value_or(QStringLiteral("null"));
}
