#pragma once

#include "screens/screen_context.h"

class HighlightCard;
namespace ui {
class AlertDialog;
}

// Deleting a highlight from a list: asks "Delete Highlight?" over the card's window and, on "Delete",
// removes the highlight on the server. While the request runs the card's delete button is disabled, so
// it cannot be deleted twice. Success announces the change on highlightUpdate (the lists and the Home
// counts reload) and says "Highlight deleted."; a failure says so in red and makes the card deletable
// again, leaving the list as it was.
namespace highlight_deletion {

// Opens the confirmation (window-modal, returns at once) and returns it; it deletes itself when closed.
// Nothing opens while the card is already being deleted.
ui::AlertDialog* confirm(ScreenContext& context, HighlightCard* card, const QString& highlightId);

// The dialog's result codes.
enum Choice { Cancel = 0, Delete = 1 };

} // namespace highlight_deletion
