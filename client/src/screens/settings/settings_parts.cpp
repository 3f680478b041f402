/*
 * Builds the shared look of the settings cards and pages: outlined flat cards, their column
 * layouts and the width-limited scrolling frame, plus a source that asks the identity client who
 * is signed in.
 */
#include "screens/settings/settings_parts.h"

#include "identity/identity.h"
#include "ui/card.h"
#include "ui/centred_scroll.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QScrollArea>
#include <QVBoxLayout>

SignedInUserSource signedInUserOf(ScreenContext& context) {
    // The function holds a reference to the identity client itself and asks it at each call, so it
    // follows sign-in and sign-out; the client must outlive every copy of it.
    return [&identity = context.identity]() -> std::optional<SignedInUser> {
        const identity::User* user = identity.user();
        if (!user)
            return std::nullopt;
        return SignedInUser{user->id, user->primaryEmailAddress()};
    };
}

namespace settings_parts {

ui::TextLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* title = new ui::TextLabel(text, ui::TextRole::Title, parent);
    title->setAccessibleName(text);
    return title;
}

void makeBordered(ui::Card* card) {
    // Starts from the defaults, so a style set on the card earlier is lost.
    ui::CardStyle style = ui::CardStyle::defaults();
    style.border = ui::color(ui::tokens::Outline);
    style.elevation = 0;
    card->setCardStyle(style);
}

ui::Card* borderedCard(QWidget* parent) {
    auto* card = new ui::Card(parent);
    makeBordered(card);
    return card;
}

QVBoxLayout* cardColumn(ui::Card* card) {
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(card->contentMargins());
    column->setSpacing(ui::tokens::SpaceM);
    return column;
}

void placeCentred(QWidget* body, QWidget* page) {
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(ui::centredScroll(page, kMinPageWidth, kMaxPageWidth));
}

} // namespace settings_parts
