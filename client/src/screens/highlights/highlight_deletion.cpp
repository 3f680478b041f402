/*
 * Asks in a window-modal dialog whether to delete and, on Delete, sends the request and reports
 * its outcome in a message bar. The card's delete button carries the shared state: disabled means
 * a deletion is running, and it is tested before the dialog opens and again when it finishes. The
 * card is held through a QPointer across both waits.
 */
#include "screens/highlights/highlight_deletion.h"

#include "screens/highlights/highlight_card.h"
#include "service/backend.h"
#include "ui/alert_dialog.h"
#include "ui/button.h"
#include "ui/icon_button.h"
#include "ui/message_bar.h"

#include <QCoreApplication>
#include <QPointer>

namespace highlight_deletion {
namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("HighlightDeletion", text);
}

// Sends the deletion and reports its outcome in the window the card was in. The card may be gone by
// the time the answer arrives (its list reloaded meanwhile); the window may not, or there is nobody to
// tell.
void deleteHighlight(ScreenContext& context, HighlightCard* card, const QString& highlightId) {
    card->setDeleting(true);
    QPointer<HighlightCard> guardedCard(card);
    // Fetched while the card still exists; the callbacks need the window even when the card has
    // gone.
    QWidget* window = card->window();
    context.backend.deleteHighlight(highlightId)
        .then(
            window,
            [&context, window] {
                // The card's button stays disabled here: only a failure makes the card deletable
                // again.
                context.events.highlightUpdate.add();
                ui::MessageBar::show(window, tr("Highlight deleted."), ui::MessageKind::Success);
            },
            [guardedCard, window](const RestError&) {
                if (guardedCard)
                    guardedCard->setDeleting(false);
                ui::MessageBar::show(window, tr("Failed to delete highlight. Please try again."),
                                     ui::MessageKind::Error);
            });
}

} // namespace

ui::AlertDialog* confirm(ScreenContext& context, HighlightCard* card, const QString& highlightId) {
    if (!card || !card->deleteButton()->isEnabled())
        return nullptr;
    auto* dialog = new ui::AlertDialog(tr("Delete Highlight?"),
                                       tr("Are you sure you want to delete this highlight?"), card->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->addAction(tr("Cancel"), Cancel)->setAccessibleName(tr("Cancel"));
    dialog->addDestructiveAction(tr("Delete"), Delete)->setAccessibleName(tr("Delete"));
    QPointer<HighlightCard> guardedCard(card);
    QObject::connect(dialog, &QDialog::finished, dialog, [&context, guardedCard, highlightId](int result) {
        // Cancel is 0, the same as QDialog::Rejected, so closing the dialog with Escape counts as
        // Cancel. The card is tested again because it may have gone, or begun deleting, while the
        // question was open.
        if (result == Delete && guardedCard && guardedCard->deleteButton()->isEnabled())
            deleteHighlight(context, guardedCard, highlightId);
    });
    dialog->open();
    return dialog;
}

} // namespace highlight_deletion
