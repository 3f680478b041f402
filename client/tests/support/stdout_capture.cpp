/*
 * Points descriptor 1 at a temporary file and restores it on destruction.
 */
#include "stdout_capture.h"

#include <cstdio>
#include <unistd.h>

StdoutCapture::StdoutCapture() {
    if (!m_file.open())
        return;
    // Text buffered earlier must reach the old target before the switch.
    std::fflush(stdout);
    m_savedFd = ::dup(STDOUT_FILENO);
    ::dup2(m_file.handle(), STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture() {
    if (m_savedFd < 0)
        return;
    std::fflush(stdout);
    ::dup2(m_savedFd, STDOUT_FILENO);
    ::close(m_savedFd);
}

QByteArray StdoutCapture::text() {
    std::fflush(stdout);
    // A separate reader leaves the writing position alone.
    QFile reader(m_file.fileName());
    if (!reader.open(QIODevice::ReadOnly))
        return {};
    return reader.readAll();
}
