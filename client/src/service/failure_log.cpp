/*
 * Turns an HTTP response that could not be used into a readable text record and writes it to
 * standard output. The body is decoded by the charset its Content-Type names, then shortened, and
 * joined with the status, headers, error and stack trace. Decoding never rejects a body, so a
 * damaged response still leaves a record.
 */
#include "service/failure_log.h"

#include <QStringDecoder>
#include <QStringList>
#include <cstdio>

namespace {

constexpr qsizetype BodyLogLimit = 200;

// The charset parameter of a Content-Type value, lower case, or empty when none is named.
QByteArray charsetOf(const QByteArray& contentType) {
    // For text/html; Charset="UTF-8" the first part has no equals sign and is skipped, and the
    // second yields utf-8. The first charset parameter wins.
    for (const QByteArray& rawParam : contentType.split(';')) {
        const QByteArray param = rawParam.trimmed();
        const qsizetype eq = param.indexOf('=');
        if (eq < 0 || param.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray value = param.mid(eq + 1).trimmed().toLower();
        // The length check keeps a lone quote from counting as both the opening and the closing
        // one.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

// The log shows the body as the server declared it; a body that does not decode cleanly still shows,
// with replacement characters, since the record is only a diagnostic.
QString bodyText(const HttpResponse& response) {
    const QByteArray charset = charsetOf(response.header("content-type"));
    if (charset == "utf-8" || charset == "utf8") {
        QStringDecoder decoder(QStringDecoder::Utf8);
        return decoder(response.body);
    }
    if (charset == "us-ascii" || charset == "ascii") {
        // Latin-1 maps each byte to the code point of the same value, so anything above 0x7f marks
        // a byte outside ASCII.
        QString text = QString::fromLatin1(response.body);
        for (QChar& c : text)
            if (c.unicode() > 0x7f)
                c = QChar::ReplacementCharacter;
        return text;
    }
    return QString::fromLatin1(response.body);
}

} // namespace

QByteArray HttpResponse::header(const QByteArray& name) const {
    // The first matching header wins when a name is repeated; a missing header and an empty one
    // both give an empty result.
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

namespace helpers_service {

QString toDetailedString(const HttpResponse& response) {
    QStringList headerTexts;
    for (const auto& [name, value] : response.headers)
        headerTexts << QString::fromLatin1(name).toLower() + QStringLiteral(": ") +
                           QString::fromLatin1(value);

    const QString body = bodyText(response);
    // Measured after decoding: a body of exactly 200 units is shown whole, while one of 201 loses
    // its last unit and gains the marker.
    const bool truncated = body.size() > BodyLogLimit;
    return QStringLiteral("HTTP Response:\n\tStatus Code: ") + QString::number(response.statusCode) +
           QStringLiteral("\n\tHeaders: {") + headerTexts.join(QStringLiteral(", ")) + QStringLiteral("}") +
           QStringLiteral("\n\tBody: ") + (truncated ? body.left(BodyLogLimit) : body) +
           (truncated ? QStringLiteral("... (truncated)") : QString());
}

QString serviceFailureRecord(const QString& description, const QString& error, const HttpResponse& response,
                             const QString& stackTrace) {
    return QStringLiteral("Highlight Rest Service: ") + description + u'\n' + toDetailedString(response) +
           u'\n' + error + QStringLiteral(";\n") + stackTrace;
}

void log(const QString& description, const QString& error, const HttpResponse& response,
         const QString& stackTrace) {
    const QByteArray record = serviceFailureRecord(description, error, response, stackTrace).toUtf8() + '\n';
    // Written by length, so a zero byte in the body does not end the record early.
    std::fwrite(record.constData(), 1, static_cast<size_t>(record.size()), stdout);
    // Flushed at once so the record is not left in the buffer if the process dies soon after.
    std::fflush(stdout);
}

} // namespace helpers_service
