// The notes folder writer on a library of 10,000 highlights over 500 sources: the first write of the
// whole library into an empty folder, writing it again unchanged, and one new highlight applied, each
// with the time it took and the files it wrote, and the size of the folder's state file.
// Usage: bench_notes_sync [FOLDER]   (an empty folder to write into; a temporary one by default)

#include "notes/notes_folder.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using lumiquill::notes::FolderWriteOutcome;
using lumiquill::notes::HighlightChange;
using lumiquill::notes::NotesFolder;

constexpr int Highlights = 10'000;
constexpr int Sources = 500;

const char* const Words[] = {"the",     "habit",   "of",    "attention", "small",  "daily",
                             "choices", "memory",  "focus", "river",     "garden", "patience",
                             "reading", "writing", "time",  "craft"};

// Takes the generator by reference, so each call moves the shared sequence on by `words` draws.
QString sentence(std::mt19937& random, int words) {
    QStringList out;
    for (int i = 0; i < words; ++i) {
        out.append(QString::fromLatin1(Words[random() % std::size(Words)]));
    }
    return out.join(u' ');
}

std::vector<Highlight> library() {
    // The fixed seed and plain remainders, with no standard distribution, give the same library on
    // every run and platform. A draw added or moved below changes all the text after it.
    std::mt19937 random(7);
    std::vector<Highlight> all;
    all.reserve(Highlights);
    for (int i = 0; i < Highlights; ++i) {
        const int source = int(random() % Sources);
        // Gives 20 to 59 words. Every seventh highlight gets a second paragraph on top.
        QString content = sentence(random, 20 + int(random() % 40));
        if (i % 7 == 0) {
            content += QStringLiteral("\n\n") + sentence(random, 15);
        }
        std::optional<QString> comment;
        if (i % 5 == 0) {
            comment = sentence(random, 10);
        }
        // The id stays unique through `i`, written in hex, with the source in decimal: i = 42 and
        // source 7 give 0000002a-4a7e-9c1d-000000000007. Creation times lie one hour apart, and
        // the qint64 cast keeps the microseconds from overflowing an int. Each 97th highlight has
        // no source, 104 of them in all.
        all.emplace_back(
            QStringLiteral("%1-4a7e-9c1d-%2").arg(i, 8, 16, QChar(u'0')).arg(source, 12, 10, QChar(u'0')),
            content, DateTime::utc(2022, 1, 1).addMicroseconds(qint64(i) * 3'600'000'000),
            i % 97 == 0 ? std::nullopt
                        : std::optional<QString>(QStringLiteral("Book %1: A Title").arg(source)),
            comment, std::nullopt, QStringList{QStringLiteral("tag %1").arg(i % 30)}, true, true);
    }
    return all;
}

// Reads the timer when called, so it has to follow the measured step directly.
void report(const char* what, const QElapsedTimer& timer, const FolderWriteOutcome& outcome) {
    std::printf("%-34s %9.1f ms  %4lld files written%s%s\n", what, double(timer.nsecsElapsed()) / 1e6,
                static_cast<long long>(outcome.written.size()),
                outcome.ok ? "" : "  FAILED: ", outcome.ok ? "" : qPrintable(outcome.error));
}

} // namespace

int main(int argc, char** argv) {
    // Created even when a folder is given. It is deleted with its contents at exit, while a folder
    // from the command line keeps what was written.
    QTemporaryDir temporary;
    const QString folderPath = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    const std::vector<Highlight> all = library();
    std::printf("%d highlights over %d sources into %s\n", Highlights, Sources, qPrintable(folderPath));

    NotesFolder folder(folderPath);
    QString error;
    if (!folder.load(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    FolderWriteOutcome outcome = folder.replaceAll(all, QStringLiteral("1"), QStringLiteral("bench"), false);
    report("first write of the library", timer, outcome);

    timer.start();
    // Passes the same highlights again, so the file count shows what an unchanged library costs.
    outcome = folder.replaceAll(all, QStringLiteral("2"), QStringLiteral("bench"), false);
    report("the library again, unchanged", timer, outcome);

    // A second object on the same path starts without the first one's memory, so the state has to
    // come from disk, as after a restart.
    NotesFolder reopened(folderPath);
    timer.start();
    const bool loaded = reopened.load(&error);
    std::printf("%-34s %9.1f ms\n", "load the folder's state", double(timer.nsecsElapsed()) / 1e6);
    // Highlight 42 has a source, since 42 is no multiple of 97, so the copy joins a book the
    // folder already holds. The new id makes it a separate highlight, and its 2030 date is later
    // than all the others, which end in early 2023.
    Highlight added = all[42];
    added.id = QStringLiteral("new-highlight");
    added.createdDate = DateTime::utc(2030, 1, 1);
    timer.start();
    outcome = reopened.applyChanges({HighlightChange{*added.id, added}}, QStringLiteral("3"),
                                    QStringLiteral("bench"));
    report("one new highlight", timer, outcome);
    if (!loaded) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
    }
    // QFileInfo gives 0 for a file that does not exist, so 0 here can mean that no state was
    // written.
    std::printf("state file: %lld bytes\n",
                static_cast<long long>(QFileInfo(folderPath + u'/' + NotesFolder::StateFileName).size()));
    return outcome.ok ? 0 : 1;
}
