/*
 * Picks the user's sentence from the kind of failure first and, for a refused status, from the
 * HTTP status.
 */
#include "service/user_message.h"

#include <QObject>

QString userMessage(const RestError& error) {
    if (error.isSendingError())
        return QObject::tr("Cannot reach the Lumiquill server. Check your connection and try again.");
    if (error.isServiceError()) {
        if (error.httpStatus == 401 || error.httpStatus == 403)
            return QObject::tr("Your session has ended. Please sign in again.");
        if (error.httpStatus == 429)
            return error.serverMessage.isEmpty()
                       ? QObject::tr("You have reached today's limit. Please try again tomorrow.")
                       : error.serverMessage;
    }
    // Also reached by decoding errors and by the remaining statuses, such as 500.
    return QObject::tr("Something went wrong. Please try again.");
}
