/*
 * Turns titles into file names in two steps: safeFileStem cleans, trims and shortens a title, and
 * uniqueFileName then counts upwards until the name is free among those already taken. The order
 * inside safeFileStem matters, because each step can undo what an earlier one ensured. Names are
 * compared through fileNameKey, so the set of taken names must hold keys in that form too.
 */
#include "notes/file_names.h"

#include <QStringView>

namespace lumiquill::notes {
namespace {

// Other_Control covers the ASCII control characters as well as U+007F to U+009F.
bool isForbidden(QChar c) {
    return c.category() == QChar::Other_Control || QStringView(u"/\\:*?\"<>|").contains(c);
}

bool isTrimmed(QChar c) {
    return c == u'.' || c.isSpace();
}

// Moves both ends inwards and leaves inner dots alone: ". a.b. " becomes "a.b", and ".." becomes
// empty.
QString trimDotsAndBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isTrimmed(text[first])) {
        ++first;
    }
    while (last > first && isTrimmed(text[last - 1])) {
        --last;
    }
    return text.mid(first, last - first);
}

// The longest prefix of `text` whose UTF-8 form fits in `maxBytes`, never splitting a character.
QString cutToUtf8Bytes(const QString& text, int maxBytes) {
    int bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        // A surrogate pair is one character of four bytes in UTF-8, so it is measured and skipped
        // as a unit. safeFileStem has already replaced unpaired surrogates.
        const char32_t code = text[i].isHighSurrogate() && i + 1 < text.size()
                                  ? QChar::surrogateToUcs4(text[i], text[i + 1])
                                  : text[i].unicode();
        const int width = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        // With 199 of 200 bytes used, a two-byte "é" no longer fits and is left out whole.
        if (bytes + width > maxBytes) {
            break;
        }
        bytes += width;
        i += code >= 0x10000 ? 2 : 1;
    }
    return text.left(i);
}

// Windows refuses these as a name's part before the first dot, in any case and with trailing blanks.
bool isDeviceName(const QString& stem) {
    static const QSet<QString> devices = {
        QStringLiteral("CON"),  QStringLiteral("PRN"),  QStringLiteral("AUX"),    QStringLiteral("NUL"),
        QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),   QStringLiteral("COM4"),
        QStringLiteral("COM5"), QStringLiteral("COM6"), QStringLiteral("COM7"),   QStringLiteral("COM8"),
        QStringLiteral("COM9"), QStringLiteral("LPT1"), QStringLiteral("LPT2"),   QStringLiteral("LPT3"),
        QStringLiteral("LPT4"), QStringLiteral("LPT5"), QStringLiteral("LPT6"),   QStringLiteral("LPT7"),
        QStringLiteral("LPT8"), QStringLiteral("LPT9"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    // Only the part before the first dot counts, so "con.txt" is reduced to "CON" and matches.
    const QString base = stem.section(u'.', 0, 0).trimmed().toUpper();
    // The superscript digits are matched too, as Windows also reserves names such as "COM¹".
    return devices.contains(base) || ((base.startsWith(u"COM") || base.startsWith(u"LPT")) &&
                                      base.size() == 4 && QStringView(u"¹²³").contains(base[3]));
}

} // namespace

QString safeFileStem(const QString& title) {
    QString cleaned;
    cleaned.reserve(title.size());
    for (qsizetype i = 0; i < title.size(); ++i) {
        const QChar c = title[i];
        // A proper pair is copied whole, and ++i steps over its second half. A lone surrogate has
        // no UTF-8 form and becomes a blank like a forbidden character.
        if (c.isHighSurrogate() && i + 1 < title.size() && title[i + 1].isLowSurrogate()) {
            cleaned += c;
            cleaned += title[++i];
        } else if (c.isSurrogate() || isForbidden(c)) {
            cleaned += u' ';
        } else {
            cleaned += c;
        }
    }
    // Trimming happens before the cut so that leading dots do not use up bytes, and again after it
    // because the cut may leave a blank or dot at the end. "../a" becomes ".. a" and then "a".
    QString stem = trimDotsAndBlanks(cutToUtf8Bytes(trimDotsAndBlanks(cleaned.simplified()), MaxStemBytes));
    if (stem.isEmpty()) {
        return QStringLiteral("Untitled");
    }
    // Tested last, since the trimming and cutting above can themselves produce a device name.
    if (isDeviceName(stem)) {
        stem.prepend(u'_');
    }
    return stem;
}

QString fileNameKey(const QString& name) {
    return name.toCaseFolded();
}

// `taken` must hold fileNameKey() forms; with "notes.md" in it, the stem "Notes" gives "Notes
// (2).md".
QString uniqueFileName(const QString& stem, const QSet<QString>& taken) {
    for (int n = 1;; ++n) {
        const QString name =
            n == 1 ? stem + QStringLiteral(".md") : QStringLiteral("%1 (%2).md").arg(stem).arg(n);
        if (!taken.contains(fileNameKey(name))) {
            return name;
        }
    }
}

} // namespace lumiquill::notes
