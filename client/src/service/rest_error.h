#pragma once

#include <QNetworkReply>
#include <QString>
#include <exception>
#include <stdexcept>

// The general error an endpoint raises when the response has another status than its success status.
// Its text form is "Exception: " followed by the endpoint's fixed message.
class ServiceException : public std::runtime_error {
public:
    ServiceException(const QString& message, int statusCode);

    const QString& message() const { return m_message; }
    int statusCode() const { return m_statusCode; }
    QString toString() const { return QStringLiteral("Exception: ") + m_message; }

private:
    QString m_message;
    int m_statusCode;
};

// A body that is not strict UTF-8 JSON, or JSON of the wrong kind at the top level (an object where a
// list was expected and the other way round).
class ResponseFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The request could not be sent or got no HTTP response: connection refused, name not found, TLS
// failure, a URL that is not absolute because API_HOST is missing. Carries Qt's error and its text.
class SendingError : public std::runtime_error {
public:
    SendingError(QNetworkReply::NetworkError error, const QString& text);
    QNetworkReply::NetworkError networkError() const { return m_error; }

private:
    QNetworkReply::NetworkError m_error;
};

// How one backend call failed, as its caller receives it.
struct RestError {
    enum class Kind {
        Sending,  // no response arrived; nothing was logged
        Status,   // wrong status: a ServiceException, logged
        Decoding, // the body or a record could not be read (ResponseFormatError or a record error), logged
    };

    Kind kind = Kind::Sending;
    // The error's text form: "Exception: <message>" for Status, the exception's own text otherwise.
    QString text;
    // The response status for Status and Decoding; 0 for Sending.
    int httpStatus = 0;
    // For Sending: Qt's error code.
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    // For Status: the "message" of the server's JSON error body, when it sent one.
    QString serverMessage;
    // For Status: the "code" of that body ("unrecognised_format"), when it sent one.
    QString serverCode;
    // The original exception, unchanged (ServiceException, SendingError, ResponseFormatError or the
    // record's own error).
    std::exception_ptr cause;

    bool isServiceError() const { return kind == Kind::Status; }
    bool isDecodingError() const { return kind == Kind::Decoding; }
    bool isSendingError() const { return kind == Kind::Sending; }
    [[noreturn]] void rethrow() const { std::rethrow_exception(cause); }

    // The text form of any exception as the failure log and RestError::text show it.
    static QString textOf(const std::exception_ptr& error);
    static RestError sending(QNetworkReply::NetworkError error, const QString& text);
    // For an error raised while reading a response with status `httpStatus` and body `body`.
    static RestError fromResponse(const std::exception_ptr& error, int httpStatus,
                                  const QByteArray& body = {});
};
