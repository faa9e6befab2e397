// The training terminal's line reader: chunks of input as a pipe, a file or a console hands them over, cut into the
// lines the terminal serves. The chunks come from a stand-in for standard input, read in the reader's own thread.

#include "terminal/LineReader.h"

#include <QSemaphore>
#include <QTest>

#include <atomic>
#include <cstring>
#include <memory>

namespace {

// Hands over the chunks in turn, then the end of the input (0) or, when `failAtEnd`, a read error (-1).
LineReader::ReadChunk chunksThenEnd(const QList<QByteArray> &chunks, bool failAtEnd = false) {
    auto next = std::make_shared<qsizetype>(0);
    return [chunks, next, failAtEnd](char *buffer, qint64 size) -> qint64 {
        if (*next == chunks.size())
            return failAtEnd ? -1 : 0;
        const QByteArray &chunk = chunks.at((*next)++);
        Q_ASSERT(chunk.size() <= size);
        memcpy(buffer, chunk.constData(), size_t(chunk.size()));
        return chunk.size();
    };
}

// What the reader signalled, in order: "line:<text>", "long:<bytes>", "end".
class Events : public QObject {
public:
    explicit Events(LineReader &reader) {
        connect(&reader, &LineReader::lineRead, this, [this](const QString &line) { seen << "line:" + line; });
        connect(&reader, &LineReader::lineTooLong, this,
                [this](qsizetype bytes) { seen << QStringLiteral("long:%1").arg(bytes); });
        connect(&reader, &LineReader::endOfInput, this, [this] { seen << QStringLiteral("end"); });
    }
    QStringList seen;
};

} // namespace

class TestLineReader : public QObject {
    Q_OBJECT
private slots:
    void cutsChunksIntoLines_data() {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<bool>("failAtEnd");
        QTest::addColumn<QStringList>("expected");
        const QByteArray longest(LineReader::MaxLineBytes, 'A');
        QTest::newRow("nothing") << QList<QByteArray>{} << false << QStringList{"end"};
        QTest::newRow("one line per chunk")
            << QList<QByteArray>{"RT\n", "FQD\n"} << false << QStringList{"line:RT", "line:FQD", "end"};
        QTest::newRow("lines in one chunk")
            << QList<QByteArray>{"RT\nFQD\n\n"} << false << QStringList{"line:RT", "line:FQD", "line:", "end"};
        QTest::newRow("line cut across chunks")
            << QList<QByteArray>{"R", "T", "\nF", "QD\n"} << false << QStringList{"line:RT", "line:FQD", "end"};
        QTest::newRow("CR LF ends, as a Windows console or file has them")
            << QList<QByteArray>{"RT\r\nFQD\r", "\n"} << false << QStringList{"line:RT", "line:FQD", "end"};
        QTest::newRow("last line without its line break")
            << QList<QByteArray>{"RT\nFQD"} << false << QStringList{"line:RT", "line:FQD", "end"};
        QTest::newRow("read error ends the input like its end")
            << QList<QByteArray>{"RT\nFQD"} << true << QStringList{"line:RT", "line:FQD", "end"};
        QTest::newRow("UTF-8 character cut across chunks")
            << QList<QByteArray>{"\xc3", "\xa9t\xc3\xa9\n"} << false << QStringList{"line:\u00e9t\u00e9", "end"};
        QTest::newRow("bytes that are not UTF-8")
            << QList<QByteArray>{"R\xffT\n"} << false << QStringList{"line:R\ufffdT", "end"};
        QTest::newRow("longest line") << QList<QByteArray>{longest, "\n"} << false
                                      << QStringList{"line:" + QString::fromLatin1(longest), "end"};
        QTest::newRow("line one byte too long, then a line")
            << QList<QByteArray>{longest, "B\nRT\n"} << false
            << QStringList{QStringLiteral("long:%1").arg(LineReader::MaxLineBytes + 1), "line:RT", "end"};
        QTest::newRow("too long before its break comes, then a line")
            << QList<QByteArray>{longest, "BB", "CC\nRT\n"} << false
            << QStringList{QStringLiteral("long:%1").arg(LineReader::MaxLineBytes + 4), "line:RT", "end"};
        QTest::newRow("too long up to the end of the input")
            << QList<QByteArray>{longest, "BBB"} << false
            << QStringList{QStringLiteral("long:%1").arg(LineReader::MaxLineBytes + 3), "end"};
    }

    void cutsChunksIntoLines() {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(bool, failAtEnd);
        QFETCH(QStringList, expected);
        LineReader reader(chunksThenEnd(chunks, failAtEnd));
        Events events(reader);
        QTRY_COMPARE(events.seen, expected);
    }

    // The reader thread may be blocked in a read (a console nobody types into) when the terminal ends: what it
    // reads after the reader is gone is dropped, and it reads no more.
    void readerGoneWhileThreadWaits() {
        auto release = std::make_shared<QSemaphore>();
        auto entered = std::make_shared<QSemaphore>();
        auto reads = std::make_shared<std::atomic_int>(0);
        auto reader = std::make_unique<LineReader>([release, entered, reads](char *buffer, qint64) -> qint64 {
            ++*reads;
            entered->release();
            release->acquire();
            buffer[0] = '\n';
            return 1;
        });
        QVERIFY(entered->tryAcquire(1, 5000));
        reader.reset();
        release->release();
        QTest::qWait(200);
        QCOMPARE(reads->load(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLineReader)
#include "tst_linereader.moc"
