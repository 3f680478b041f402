#pragma once

#include "screens/screen_context.h"

#include <QString>
#include <functional>
#include <optional>

class QVBoxLayout;
namespace ui {
class Card;
class TextLabel;
} // namespace ui

// Who is signed in, as the settings cards need it; read at the moment of use.
struct SignedInUser {
    QString id;
    QString email;
};
using SignedInUserSource = std::function<std::optional<SignedInUser>()>;

// The identity client's signed-in user.
SignedInUserSource signedInUserOf(ScreenContext& context);

namespace settings_parts {

// A section title of the settings pages: a bold heading.
ui::TextLabel* sectionTitle(const QString& text, QWidget* parent = nullptr);
// The bordered card each section's content stands in, and the layout to fill.
ui::Card* borderedCard(QWidget* parent = nullptr);
void makeBordered(ui::Card* card);
QVBoxLayout* cardColumn(ui::Card* card);

// The width range of the settings pages, centred in the tab.
inline constexpr int kMinPageWidth = 316;
inline constexpr int kMaxPageWidth = 576;

// Wraps `page` (held between the two widths, centred) in a vertically scrolling area inside `body`.
void placeCentred(QWidget* body, QWidget* page);

} // namespace settings_parts
