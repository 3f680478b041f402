/*
 * Writes and reads the small header that ties a notes file to its source. frontMatter puts the
 * source through yamlQuoted, which escapes line breaks so that the key always stays on one line.
 * readSourceKey depends on this: it splits the head into lines, looks for the key between the
 * opening and closing markers and hands the value to yamlUnquoted. The two quoting methods must
 * therefore change together, or existing files are no longer matched to their source.
 */
#include "notes/front_matter.h"

#include <QList>

namespace lumiquill::notes {
namespace {

// The colon belongs to the name, so a longer key that merely begins with the same words does not
// match.
const QString KeyName = QStringLiteral("lumiquill-source:");

bool needsCodeEscape(char32_t c) {
    // Unicode treats U+0085, U+2028 and U+2029 as line breaks, and U+FEFF is the byte order mark;
    // written raw they could split the value or vanish from sight.
    return c < 0x20 || c == 0x7F || c == 0x85 || c == 0x2028 || c == 0x2029 || c == 0xFEFF;
}

int hexValue(QChar c) {
    if (c >= u'0' && c <= u'9') {
        return c.unicode() - u'0';
    }
    const QChar lower = c.toLower();
    if (lower >= u'a' && lower <= u'f') {
        return lower.unicode() - u'a' + 10;
    }
    return -1;
}

// The number of `digits` hexadecimal digits at `at`, or nothing when they are not all there.
std::optional<char32_t> readHex(QStringView text, qsizetype at, int digits) {
    // Refuses an escape cut short by the end of the text before any character is read.
    if (at + digits > text.size()) {
        return std::nullopt;
    }
    char32_t value = 0;
    for (int i = 0; i < digits; ++i) {
        const int digit = hexValue(text[at + i]);
        if (digit < 0) {
            return std::nullopt;
        }
        // "1F" gives 1 * 16 + 15 = 31. Eight digits, the most that yamlUnquoted asks for, exactly
        // fill the 32 bits.
        value = value * 16 + char32_t(digit);
    }
    return value;
}

} // namespace

QString yamlQuoted(const QString& text) {
    QString out = QStringLiteral("\"");
    out.reserve(text.size() + 2);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        // The backslash must be doubled, or a source containing a literal \n would be read back as
        // a line break.
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        default:
            if (needsCodeEscape(c.unicode())) {
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
            } else {
                out += c;
            }
        }
    }
    out += u'"';
    return out;
}

std::optional<QString> yamlUnquoted(QStringView quoted) {
    // The size check keeps a single '"' from counting as both the opening and the closing quote.
    if (quoted.size() < 2 || !quoted.startsWith(u'"') || !quoted.endsWith(u'"')) {
        return std::nullopt;
    }
    const QStringView inner = quoted.mid(1, quoted.size() - 2);
    QString out;
    out.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        // A bare quote inside means that the scalar ended earlier and other text follows.
        if (c == u'"') {
            return std::nullopt;
        }
        if (c != u'\\') {
            out += c;
            continue;
        }
        // Catches a value such as "a\" whose last quote is really an escaped one, as happens when
        // the head ends in the middle of the line.
        if (++i >= inner.size()) {
            return std::nullopt;
        }
        const QChar escape = inner[i];
        std::optional<char32_t> code;
        int digits = 0;
        // In this switch, continue goes on with the next character because the escape is finished,
        // while break leads to the hexadecimal digits read below.
        switch (escape.unicode()) {
        case u'"':
        case u'\\':
        case u'/':
            out += escape;
            continue;
        case u'n':
            out += u'\n';
            continue;
        case u't':
            out += u'\t';
            continue;
        case u'r':
            out += u'\r';
            continue;
        case u'0':
            out += QChar(0);
            continue;
        case u'x':
            digits = 2;
            break;
        case u'u':
            digits = 4;
            break;
        case u'U':
            digits = 8;
            break;
        // Refuses escapes it does not know instead of guessing, so the caller never gets an
        // altered source.
        default:
            return std::nullopt;
        }
        code = readHex(inner, i + 1, digits);
        // 0x10FFFF is the last Unicode code point; eight digits can spell larger numbers.
        if (!code || *code > 0x10FFFF) {
            return std::nullopt;
        }
        out += QString::fromUcs4(&*code, 1);
        // Stops on the last digit, and the loop's ++i then moves past it: for \x41 the index goes
        // from the x to the 1.
        i += digits;
    }
    return out;
}

QByteArray frontMatter(const SourceKey& source) {
    QString text = QStringLiteral("---\n");
    if (source) {
        text += QStringLiteral("source: %1\n").arg(yamlQuoted(*source));
        text += QStringLiteral("%1 %2\n").arg(KeyName, yamlQuoted(*source));
    } else {
        text += KeyName + QStringLiteral(" null\n");
    }
    text += QStringLiteral("---\n");
    return text.toUtf8();
}

// The result has two levels: an empty outer optional means no usable key, whereas an outer one
// holding an empty SourceKey means the key was found and is null.
std::optional<SourceKey> readSourceKey(const QByteArray& head) {
    const QList<QByteArray> lines = head.split('\n');
    // Trimming also drops the '\r' of files saved with Windows line ends.
    const auto bare = [](const QByteArray& line) { return QString::fromUtf8(line).trimmed(); };
    // A byte order mark put there by an editor may precede the opening marker.
    if (lines.isEmpty() || bare(lines.first()).remove(QChar(0xFEFF)) != u"---") {
        return std::nullopt;
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = bare(lines[i]);
        // The header ends here, so a line in the notes themselves that looks like the key is never
        // taken for it.
        if (line == u"---" || line == u"...") {
            return std::nullopt;
        }
        if (!line.startsWith(KeyName)) {
            continue;
        }
        const QStringView value = QStringView(line).mid(KeyName.size()).trimmed();
        if (value == u"null") {
            return SourceKey();
        }
        if (std::optional<QString> source = yamlUnquoted(value)) {
            return SourceKey(*source);
        }
        // The first key line decides; a damaged value is not made good by a later one.
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace lumiquill::notes
