#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// A received HTTP response as the failure log shows it: the status, the headers in the order they
// arrived (names in lower case) and the raw body bytes. A plain value so that the log can be built and
// tested without a network.
struct HttpResponse {
    int statusCode = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The value of the first header called `name` (compared without regard to case), or empty.
    QByteArray header(const QByteArray& name) const;
};
