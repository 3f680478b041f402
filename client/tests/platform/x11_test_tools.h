#pragma once

#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

// Shared by the real-X tests: the X tools they drive, run to completion.
namespace X11TestTools {

inline bool run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(15000))
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

inline bool xdotool(const QStringList& arguments) {
    return run("xdotool", arguments);
}

// The geometry of the top-level window titled `title`, as the X server has it; nothing when there
// is no such window.
inline std::optional<QRect> windowGeometry(const QString& title) {
    QByteArray info;
    if (!run("xwininfo", {"-name", title}, &info))
        return std::nullopt;
    const auto number = [&](const char* label) {
        const QRegularExpression pattern(QStringLiteral("%1:\\s*(-?\\d+)").arg(label));
        return QRegularExpression(pattern).match(QString::fromUtf8(info)).captured(1).toInt();
    };
    return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                 number("Height"));
}

} // namespace X11TestTools
