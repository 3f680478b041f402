#pragma once

#include <QString>
#include <cstdio>

// One diagnostic line on the console (standard output), where the program's other diagnostics go.
inline void consoleLine(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}
