#pragma once

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

// Reads the agent's lines from a file descriptor (standard input: a real terminal, a pipe or a file) without
// blocking the event loop, so that the tool's requests are served while the agent has not typed anything. A line
// longer than MaxLineBytes is not handed on whole: lineTooLong is signalled and the rest of it skipped.
class LineReader : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxLineBytes = 4096;

    explicit LineReader(int fd, QObject *parent = nullptr);
    ~LineReader() override;

signals:
    void lineRead(const QString &line);
    void lineTooLong(qsizetype bytes);
    void endOfInput();

private:
    void readAvailable();
    void takeLines();

    int m_fd;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_buffer;
    bool m_skipping = false; // inside a line that was too long, up to its line break
    qsizetype m_skipped = 0;
};
