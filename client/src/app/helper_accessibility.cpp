/*
 * Reads the clipboard text for a capture and turns a thrown failure into a console line and an
 * empty result, so callers need no exception handling.
 */
#include "app/helper_accessibility.h"

#include "core/console_line.h"
#include "platform/clipboard.h"

#include <exception>

std::optional<QString> AccessibilityHelper::getSelectedText(Clipboard& clipboard) {
    try {
        return clipboard.readText();
    } catch (const std::exception& e) {
        consoleLine(QStringLiteral("Failed to get content from clipboard: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        consoleLine(QStringLiteral("Failed to get content from clipboard: unknown error"));
    }
    return std::nullopt;
}
