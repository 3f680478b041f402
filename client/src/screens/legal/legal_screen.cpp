/*
 * Lays out a legal text as one scrolling column of labels under a fixed app bar. The constructor
 * does all the work and reads the text only while it runs; the two subclasses merely choose which
 * text to build. labels_ keeps the body's labels in the order they were added, and lines() reads
 * them back.
 */
#include "screens/legal/legal_screen.h"

#include "screens/session/app_auth.h"
#include "ui/app_bar.h"
#include "ui/navigation.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QScrollArea>
#include <QVBoxLayout>

LegalScreen::LegalScreen(ScreenContext& context, const LegalText& text, QWidget* parent)
    : QWidget(parent) {
    auto* content = new QWidget;
    // The app bar and body live in content, which is handed to this scope; only the scope goes
    // into the screen's own layout.
    auto* scope = new AppAuth(context, content, this);
    bar_ = new ui::AppBar(text.title, content);
    bar_->setBackButtonVisible(true);
    connect(bar_, &ui::AppBar::backClicked, this, [this] { navigation::closeScreen(this); });

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(ui::tokens::SpaceM, ui::tokens::SpaceM, ui::tokens::SpaceM,
                               ui::tokens::SpaceL);
    column->setSpacing(ui::tokens::SpaceS);
    // Body text must be added through here: a label put straight into the column would be shown
    // but missing from lines().
    auto add = [&](const QString& line, ui::TextRole role) {
        auto* label = new ui::TextLabel(line, role, page);
        label->setWordWrap(true);
        label->setSelectable(true);
        labels_ << label;
        column->addWidget(label);
        return label;
    };
    add(text.title, ui::TextRole::Headline);
    add(text.effectiveDate, ui::TextRole::Secondary);
    for (const LegalSection& section : text.sections) {
        column->addSpacing(ui::tokens::SpaceS);
        add(section.title, ui::TextRole::Title);
        for (const QString& item : section.items)
            add(bulletLine(item), ui::TextRole::Body);
    }
    column->addStretch(1);

    auto* scroll = new QScrollArea(content);
    // The page takes the viewport's width, so long lines wrap; with the horizontal bar off they
    // could not be scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(page);

    auto* frame = new QVBoxLayout(content);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    frame->addWidget(bar_);
    frame->addWidget(scroll, 1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scope);
}

QStringList LegalScreen::lines() const {
    QStringList result;
    for (const ui::TextLabel* label : labels_)
        result << label->text();
    return result;
}

// The text is a temporary that lives until the base constructor returns, which is long enough.
PrivacyPolicyScreen::PrivacyPolicyScreen(ScreenContext& context, QWidget* parent)
    : LegalScreen(context, privacyPolicyText(context.packaged.supportEmail()), parent) {}

TermsOfServiceScreen::TermsOfServiceScreen(ScreenContext& context, QWidget* parent)
    : LegalScreen(context, termsOfServiceText(context.packaged.supportEmail()), parent) {}
