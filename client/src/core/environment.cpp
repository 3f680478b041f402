/*
 * Keeps the configuration values in one shared record that is filled by a single parse and
 * answered from memory afterwards. The accessors go through loaded(), which runs
 * Environment::load() first, so the first read may open the resource file and throw. load() and
 * loadForTesting() both end in adopt(), the one place that writes the record.
 */
#include "core/environment.h"

#include <QFile>
#include <QHash>
#include <QProcessEnvironment>

namespace {

struct LoadedEnvironment {
    bool loaded = false;
    std::optional<QString> apiHost;
    std::optional<QString> clerkPublishableKey;
    std::optional<QString> supportEmail;
};

// A function-local static is built at the first call, so the record is ready even for code that
// runs during static initialisation.
LoadedEnvironment& state() {
    static LoadedEnvironment s;
    return s;
}

// A non-empty process environment variable wins over the file, so a user with a server of their own
// points the program at it without rebuilding.
std::optional<QString> overridden(const QString& variable, std::optional<QString> fromFile) {
    // Trimming comes before the emptiness test, so a variable holding only blanks counts as unset.
    // Quotes are kept here, unlike those around a value from the file.
    const QString value = QProcessEnvironment::systemEnvironment().value(variable).trimmed();
    return value.isEmpty() ? std::move(fromFile) : std::optional<QString>(value);
}

void adopt(const QByteArray& text, const QString& origin) {
    // Tested before the record is touched: after this throw the earlier values and the flag stand
    // as they were. A text of comments alone passes and simply yields no file values.
    if (text.trimmed().isEmpty())
        throw EnvironmentError(QStringLiteral("Environment file %1 is empty").arg(origin).toStdString());
    LoadedEnvironment& s = state();
    s.apiHost = overridden(QStringLiteral("LUMIQUILL_API_HOST"),
                           Environment::valueOf(text, QStringLiteral("API_HOST")));
    s.clerkPublishableKey = overridden(QStringLiteral("LUMIQUILL_CLERK_PK"),
                                       Environment::valueOf(text, QStringLiteral("CLERK_PK")));
    s.supportEmail = Environment::valueOf(text, QStringLiteral("SUPPORT_EMAIL"));
    s.loaded = true;
}

const LoadedEnvironment& loaded() {
    Environment::load();
    return state();
}

QString unquoted(QString value) {
    // The size test keeps a lone quote from serving as both opening and closing mark. Only one
    // matching pair goes: a value that opens with " and ends with ' stays as it is.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

void Environment::load() {
    // loadForTesting() sets the same flag, so after it the packaged file is not opened any more.
    if (state().loaded)
        return;
    const QString path = QStringLiteral(":/.env");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EnvironmentError(
            QStringLiteral("Environment file %1 not found: %2").arg(path, file.errorString()).toStdString());
    adopt(file.readAll(), path);
}

void Environment::loadForTesting(const QByteArray& text) {
    adopt(text, QStringLiteral("(test text)"));
}

std::optional<QString> Environment::apiHost() const {
    return loaded().apiHost;
}

std::optional<QString> Environment::clerkPublishableKey() const {
    return loaded().clerkPublishableKey;
}

std::optional<QString> Environment::supportEmail() const {
    return loaded().supportEmail;
}

std::optional<QString> Environment::valueOf(const QByteArray& text, const QString& key) {
    std::optional<QString> found;
    for (const QString& rawLine : QString::fromUtf8(text).split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // indexOf gives -1 for a line without '=' and 0 for one without a key; both are skipped.
        // The split is at the first '=', so API_HOST=a=b gives "a=b", while "API_HOST=" gives an
        // empty string that is present, not absent.
        if (eq <= 0 || line.left(eq).trimmed() != key)
            continue;
        found = unquoted(line.mid(eq + 1).trimmed()); // a later line wins, as in shell files
    }
    return found;
}
