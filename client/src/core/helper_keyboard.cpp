/*
 * Reads a key combination from text. parseHotKey() tries each piece as a modifier first and as a
 * key second, and throws at the first piece that is neither. HotKey::modifierFlags() later folds
 * the modifier list into one Qt flag value.
 */
#include "core/helper_keyboard.h"

#include <QStringList>
#include <QUuid>
#include <optional>

namespace {

std::optional<Qt::KeyboardModifier> modifierNamed(const QString& word) {
    if (word == QLatin1String("Ctrl"))
        return Qt::ControlModifier;
    if (word == QLatin1String("Alt"))
        return Qt::AltModifier;
    if (word == QLatin1String("Shift"))
        return Qt::ShiftModifier;
    if (word == QLatin1String("Meta"))
        return Qt::MetaModifier;
    return std::nullopt;
}

std::optional<Qt::Key> keyNamed(const QString& word) {
    // An empty piece also takes this branch and comes back as nothing, so word.at(0) below always
    // has a character to read.
    if (word.size() != 1) {
        const QString lower = word.toLower();
        if (lower == QLatin1String("enter"))
            return Qt::Key_Return;
        if (lower == QLatin1String("escape"))
            return Qt::Key_Escape;
        if (lower == QLatin1String("space"))
            return Qt::Key_Space;
        return std::nullopt;
    }
    // Upper-casing first makes "a" and "A" the same key; the range test then turns away other
    // single characters such as "+".
    const QChar c = word.at(0).toUpper();
    // Qt::Key_A..Key_Z and Key_0..Key_9 equal the ASCII codes of the upper-case letters and digits.
    if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return Qt::Key(c.unicode());
    return std::nullopt;
}

} // namespace

Qt::KeyboardModifiers HotKey::modifierFlags() const {
    Qt::KeyboardModifiers flags;
    for (Qt::KeyboardModifier modifier : modifiers)
        flags |= modifier;
    return flags;
}

HotKey parseHotKey(const QString& text) {
    HotKey hotKey;
    std::optional<Qt::Key> mainKey;
    // The blanks belong to the separator: "Ctrl+A" stays one piece and is refused as an
    // unsupported key. An empty text gives one empty piece, which is refused the same way.
    for (const QString& rawPiece : text.split(QStringLiteral(" + "))) {
        const QString piece = rawPiece.trimmed();
        if (const auto modifier = modifierNamed(piece)) {
            if (!hotKey.modifiers.contains(*modifier))
                hotKey.modifiers << *modifier;
            continue;
        }
        // A later key word replaces an earlier one, so "A + B" gives B, but an unsupported word
        // throws even when a valid key follows it.
        mainKey = keyNamed(piece);
        if (!mainKey)
            throw HotKeyFormatError(QStringLiteral("Unsupported key: %1").arg(piece).toStdString());
    }
    // Reached without a key only when each piece was a modifier, as in "Ctrl + Shift".
    if (!mainKey)
        throw HotKeyFormatError(
            QStringLiteral("Invalid hotkey string: no main key found in \"%1\"").arg(text).toStdString());
    hotKey.key = *mainKey;
    hotKey.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return hotKey;
}
