#include "terminal/LineReader.h"

#include <QMetaObject>
#include <QString>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <mutex>
#include <thread>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

// What the reader thread shares with the reader: the reader, while it lives. The thread posts each chunk while
// holding the lock, so the reader cannot be destroyed between the check and the post; a posted call to a reader
// destroyed later is dropped by Qt with the reader.
struct LineReader::Channel {
    std::mutex mutex;
    LineReader *reader = nullptr;

    // Queues call(reader) in the reader's thread; false once the reader is gone.
    template <typename Call> bool post(Call call) {
        const std::lock_guard lock(mutex);
        if (!reader)
            return false;
        LineReader *const target = reader;
        QMetaObject::invokeMethod(
            target, [target, call = std::move(call)] { call(target); }, Qt::QueuedConnection);
        return true;
    }
};

LineReader::LineReader(ReadChunk readChunk, QObject *parent) : QObject(parent), m_channel(std::make_shared<Channel>()) {
    m_channel->reader = this;
    // Detached: a thread blocked in a read of a console cannot be woken portably. It ends at the end of the input,
    // at the first chunk after the reader is gone, or with the process.
    std::thread([channel = m_channel, read = std::move(readChunk)] {
        char chunk[4096];
        for (;;) {
            const qint64 n = read(chunk, qint64(sizeof chunk));
            if (n <= 0) {
                channel->post([](LineReader *reader) { reader->takeEnd(); });
                return;
            }
            const QByteArray bytes(chunk, qsizetype(n));
            if (!channel->post([bytes](LineReader *reader) { reader->takeChunk(bytes); }))
                return;
        }
    }).detach();
}

LineReader::~LineReader() {
    const std::lock_guard lock(m_channel->mutex);
    m_channel->reader = nullptr;
}

LineReader::ReadChunk LineReader::standardInput() {
#ifdef Q_OS_WIN
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (in != INVALID_HANDLE_VALUE && in != nullptr && GetConsoleMode(in, &mode)) {
        // A console hands over UTF-16 whatever its code page; the rest of the terminal reads UTF-8.
        return [in](char *buffer, qint64 size) -> qint64 {
            wchar_t units[512];
            DWORD got = 0;
            if (!ReadConsoleW(in, units, DWORD(std::size(units)), &got, nullptr))
                return -1;
            if (got == 0)
                return 0;
            // Ctrl+Z at the start of a line ends the console's input, as it does for the system's own programs.
            if (units[0] == 0x1a)
                return 0;
            const QByteArray utf8 = QString::fromWCharArray(units, qsizetype(got)).toUtf8();
            // 512 UTF-16 units are at most 1536 bytes of UTF-8, less than the reader's chunk.
            const qint64 n = qMin(size, qint64(utf8.size()));
            memcpy(buffer, utf8.constData(), size_t(n));
            return n;
        };
    }
    return [in](char *buffer, qint64 size) -> qint64 {
        DWORD got = 0;
        if (!ReadFile(in, buffer, DWORD(qMin(size, qint64(1) << 30)), &got, nullptr))
            return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
        return qint64(got);
    };
#else
    return [](char *buffer, qint64 size) -> qint64 {
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, size_t(size));
            if (n >= 0 || errno != EINTR)
                return qint64(n);
        }
    };
#endif
}

bool LineReader::standardInputIsTerminal() {
#ifdef Q_OS_WIN
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

void LineReader::takeChunk(const QByteArray &chunk) {
    if (m_ended)
        return;
    m_buffer.append(chunk);
    takeLines();
}

void LineReader::takeEnd() {
    if (m_ended)
        return;
    m_ended = true;
    if (m_skipping) {
        m_skipping = false;
        emit lineTooLong(m_skipped);
    } else if (!m_buffer.isEmpty()) {
        m_buffer.append('\n'); // the last line without its line break
        takeLines();
    }
    emit endOfInput();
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
