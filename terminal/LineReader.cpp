#include "terminal/LineReader.h"

#include <QSocketNotifier>
#include <QStringDecoder>

#include <cerrno>
#include <unistd.h>

LineReader::LineReader(int fd, QObject *parent) : QObject(parent), m_fd(fd) {
    m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LineReader::readAvailable);
}

LineReader::~LineReader() = default;

void LineReader::readAvailable() {
    char chunk[4096];
    const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0) {
        m_notifier->setEnabled(false);
        if (m_skipping) {
            m_skipping = false;
            emit lineTooLong(m_skipped);
        } else if (!m_buffer.isEmpty()) {
            m_buffer.append('\n'); // the last line without its line break
            takeLines();
        }
        emit endOfInput();
        return;
    }
    m_buffer.append(chunk, n);
    takeLines();
}

void LineReader::takeLines() {
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n');
        if (m_skipping) {
            if (end < 0) {
                m_skipped += m_buffer.size();
                m_buffer.clear();
                return;
            }
            m_skipped += end;
            m_buffer.remove(0, end + 1);
            m_skipping = false;
            emit lineTooLong(m_skipped);
            continue;
        }
        if (end < 0) {
            if (m_buffer.size() > MaxLineBytes) {
                m_skipping = true;
                m_skipped = m_buffer.size();
                m_buffer.clear();
            }
            return;
        }
        if (end > MaxLineBytes) {
            emit lineTooLong(end);
            m_buffer.remove(0, end + 1);
            continue;
        }
        QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        // Bytes that are not UTF-8 become replacement characters, which no host command accepts.
        emit lineRead(QString::fromUtf8(line));
    }
}
