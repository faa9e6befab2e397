#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

// Reads the agent's lines from standard input (a real terminal or console, a pipe or a file) without blocking the
// event loop, so that the tool's requests are served while the agent has not typed anything. A reader thread waits
// for input and hands each chunk to this object in its own thread, where the chunks are cut into lines; this works
// alike on every system, where a socket notifier on standard input does not (Windows). A line longer than
// MaxLineBytes is not handed on whole: lineTooLong is signalled and the rest of it skipped.
class LineReader : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxLineBytes = 4096;

    // Blocks until input comes; fills the buffer with up to `size` bytes of UTF-8 and returns their number, 0 at the
    // end of the input or a negative number when it cannot be read. Called in the reader thread only.
    using ReadChunk = std::function<qint64(char *buffer, qint64 size)>;

    // Reads through `readChunk`; starts reading at once.
    explicit LineReader(ReadChunk readChunk, QObject *parent = nullptr);
    // The process's standard input: on a Windows console it is read as UTF-16 and handed on as UTF-8, whatever
    // the console's code page; elsewhere its bytes are taken as they come.
    static ReadChunk standardInput();
    // Whether standard input is a terminal (a Windows console) rather than a pipe or a file.
    static bool standardInputIsTerminal();

    // The reader thread, blocked in a read, may outlive this object: what it reads then is dropped.
    ~LineReader() override;

signals:
    void lineRead(const QString &line);
    void lineTooLong(qsizetype bytes);
    void endOfInput();

private:
    struct Channel;

    void takeChunk(const QByteArray &chunk);
    void takeEnd();
    void takeLines();

    std::shared_ptr<Channel> m_channel;
    QByteArray m_buffer;
    bool m_skipping = false; // inside a line that was too long, up to its line break
    qsizetype m_skipped = 0;
    bool m_ended = false;
};
