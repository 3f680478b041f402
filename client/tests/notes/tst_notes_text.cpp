/*
 * Runs the functions that turn a title, a source or a tag into text for a note, and compares the
 * results with fixed expectations. Qt Test calls a slot once for each row its _data slot adds, and
 * QFETCH finds a column by name, so name and type must match in both. Source keys are written and
 * read back, while malformed heads go to the reader alone. The tests share no state.
 */
#include "notes/file_names.h"
#include "notes/front_matter.h"
#include "notes/highlight_markdown.h"

#include <QTest>

using namespace lumiquill::notes;
// Lets sourceKeyRoundTrip_data() use SourceKey as a column type. The macro belongs outside any
// namespace, hence the full name.
Q_DECLARE_METATYPE(lumiquill::notes::SourceKey)

// The names, keys and tags made of what the reader typed: each must be safe wherever the folder goes.
class TestNotesText : public QObject {
    Q_OBJECT

private slots:
    void safeFileStem_data();
    void safeFileStem();
    void uniqueFileNameSkipsTakenNamesInAnyCase();
    void sourceKeyRoundTrip_data();
    void sourceKeyRoundTrip();
    void readSourceKeyRefuses_data();
    void readSourceKeyRefuses();
    void markdownTag_data();
    void markdownTag();
};

void TestNotesText::safeFileStem_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "The Selfish Gene"
                           << "The Selfish Gene";
    QTest::newRow("reserved characters") << "A/B\\C:D*E?F\"G<H>I|J"
                                         << "A B C D E F G H I J";
    // The colon and the blank after it come out as one blank, not two.
    QTest::newRow("subtitle") << "Deep Work: Rules for Focus"
                              << "Deep Work Rules for Focus";
    QTest::newRow("control characters") << "Line\nbreak\ttab\x01"
                                        << "Line break tab";
    QTest::newRow("dots and blanks at the ends") << " ..Hidden title.. "
                                                 << "Hidden title";
    QTest::newRow("a path out of the folder") << "../../etc/passwd"
                                              << "etc passwd";
    QTest::newRow("a Windows device") << "CON"
                                      << "_CON";
    QTest::newRow("a device before a dot") << "nul.txt"
                                           << "_nul.txt";
    // The blank at the end must not hide the device name: "com1 " is treated like "com1".
    QTest::newRow("a numbered device") << "com1 "
                                       << "_com1";
    QTest::newRow("a word starting like one") << "Console"
                                              << "Console";
    QTest::newRow("nothing left") << ". . ."
                                  << "Untitled";
    QTest::newRow("empty") << ""
                           << "Untitled";
    // Each of these characters takes two bytes in UTF-8, so 300 bytes are cut to 200.
    QTest::newRow("cut between two-byte characters")
        << QString(150, QChar(0xE9)) << QString(100, QChar(0xE9));
    const QString grin = QString::fromUtf8("\U0001F600");
    // Four bytes and two UTF-16 units each: 240 bytes are cut to 200, and no pair may be split.
    QTest::newRow("cut between surrogate pairs") << grin.repeated(60) << grin.repeated(50);
    // This makes 201 bytes. A cut at 200 leaves the blank last, so trimming has to follow the cut.
    QTest::newRow("cut, then trimmed") << QString(199, u'a') + QStringLiteral(" b") << QString(199, u'a');
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("x") << "x";
}

void TestNotesText::safeFileStem() {
    QFETCH(QString, title);
    QFETCH(QString, expected);
    // Inside the class the bare name would mean this slot, so the function needs its namespace.
    const QString stem = lumiquill::notes::safeFileStem(title);
    QCOMPARE(stem, expected);
    // The one byte more is what the underscore before a device name takes.
    QVERIFY(stem.toUtf8().size() <= MaxStemBytes + 1);
}

void TestNotesText::uniqueFileNameSkipsTakenNamesInAnyCase() {
    QCOMPARE(uniqueFileName(QStringLiteral("Book"), {}), QStringLiteral("Book.md"));
    // "Book.md" and "Book (2).md" are both taken once case is ignored, so the first free number is
    // 3.
    const QSet<QString> taken = {fileNameKey(QStringLiteral("book.MD")),
                                 fileNameKey(QStringLiteral("BOOK (2).md"))};
    QCOMPARE(uniqueFileName(QStringLiteral("Book"), taken), QStringLiteral("Book (3).md"));
}

void TestNotesText::sourceKeyRoundTrip_data() {
    QTest::addColumn<SourceKey>("source");
    QTest::newRow("plain") << SourceKey(QStringLiteral("The Selfish Gene"));
    QTest::newRow("quotes, backslash, colon") << SourceKey(QStringLiteral("\"Q\": a \\ b # c"));
    QTest::newRow("line breaks and tabs") << SourceKey(QStringLiteral("one\ntwo\r\tthree"));
    // The blank after \x01 also ends the hex escape; without it the b would be read as a third hex
    // digit.
    QTest::newRow("control and separator characters") << SourceKey(QString::fromUtf8("a\x01 b\u2028c"));
    QTest::newRow("the word null") << SourceKey(QStringLiteral("null"));
    QTest::newRow("trailing blank") << SourceKey(QStringLiteral("Title "));
    QTest::newRow("no source") << SourceKey();
}

void TestNotesText::sourceKeyRoundTrip() {
    QFETCH(SourceKey, source);
    const QByteArray front = frontMatter(source);
    // The expected optional holds a value even for the "no source" row, which keeps that case
    // apart from the nullopt of an unreadable head.
    QCOMPARE(readSourceKey(front + "\nText.\n"), std::optional<SourceKey>(source));
    // The reader's editor may have turned the line ends into CRLF.
    QCOMPARE(readSourceKey(QByteArray(front).replace("\n", "\r\n")), std::optional<SourceKey>(source));
}

void TestNotesText::readSourceKeyRefuses_data() {
    QTest::addColumn<QByteArray>("head");
    QTest::newRow("no front matter") << QByteArray("# lumiquill-source: \"A\"\n");
    QTest::newRow("key after the front matter")
        << QByteArray("---\ntitle: x\n---\nlumiquill-source: \"A\"\n");
    QTest::newRow("unquoted value") << QByteArray("---\nlumiquill-source: A\n---\n");
    QTest::newRow("bad escape") << QByteArray("---\nlumiquill-source: \"A\\q\"\n---\n");
    // The second quote already closes the string, so what follows it makes the line invalid.
    QTest::newRow("stray quote") << QByteArray("---\nlumiquill-source: \"A\"B\"\n---\n");
}

void TestNotesText::readSourceKeyRefuses() {
    QFETCH(QByteArray, head);
    QCOMPARE(readSourceKey(head), std::nullopt);
}

void TestNotesText::markdownTag_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "evolution"
                           << "#evolution";
    QTest::newRow("blanks") << "deep  work"
                            << "#deep-work";
    // The hash that was typed is not doubled, and the mark at the end leaves no hyphen behind.
    QTest::newRow("punctuation and a hash") << "#to read!"
                                            << "#to-read";
    QTest::newRow("nested and accented") << "books/non-fiction_é"
                                         << "#books/non-fiction_é";
    // An empty result, not a lone "#", says that there is no tag.
    QTest::newRow("nothing left") << " ?! "
                                  << "";
}

void TestNotesText::markdownTag() {
    QFETCH(QString, tag);
    QFETCH(QString, expected);
    QCOMPARE(lumiquill::notes::markdownTag(tag), expected);
}

QTEST_GUILESS_MAIN(TestNotesText)
#include "tst_notes_text.moc"
