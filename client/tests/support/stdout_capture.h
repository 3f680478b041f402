#pragma once

#include <QByteArray>
#include <QTemporaryFile>

// Redirects the process's standard output (file descriptor 1) into a temporary file for its lifetime,
// so that a test can check what the code under test printed. Not nestable.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Everything written to standard output since construction.
    QByteArray text();

private:
    QTemporaryFile m_file;
    int m_savedFd = -1;
};
