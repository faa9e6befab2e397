// The booking reader on any booking display. It reads the display whole or fails with error 9004 only. What it
// reads are segments with line numbers from 1, ascending, each an airline, a flight number or OPEN, a class and
// two airports; a segment number outside the booking is refused with 9005. CR LF line ends and trailing blanks
// change nothing.

#include "fuzz/FuzzSupport.h"
#include "hostlib/BookingReader.h"
#include "hostlib/HostLink.h"
#include "hostlib/HostTerminal.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/ScriptServices.h"

#include <QRegularExpression>
#include <memory>

namespace {

// A terminal whose booking display is the fuzzed text; it takes no commands.
class BookingLink : public HostLink {
public:
    explicit BookingLink(QString display) : m_display(std::move(display)) {}
    LinkReply lastCommand() override { return LinkReply::success(QStringLiteral("FXP")); }
    LinkReply sendCommand(const QString &) override { return LinkReply::failure(LibraryErrors::LinkFailed, {}); }
    LinkReply refresh() override { return LinkReply::success({}); }
    LinkReply bookingDisplay() override { return LinkReply::success(m_display); }
    bool isOpen() const override { return true; }

private:
    QString m_display;
};

ResultBag indexBag(int index) {
    ResultBag bag;
    bag.Add(QStringLiteral("intKeyIndex"), qint16(index));
    return bag;
}

// The segments as one text each, or nothing when the display was refused.
std::optional<QStringList> read(const QString &display) {
    Fuzz::SilentPresenter presenter;
    ScriptServices services(presenter);
    HostTerminal terminal(services, std::make_unique<BookingLink>(display));
    BookingReader reader(terminal);
    qint16 count = 0;
    try {
        count = reader.SegmentCount();
    } catch (const ScriptError &error) {
        FUZZ_CHECK(error.code() == LibraryErrors::BadDisplay && services.ErrorNumber() == LibraryErrors::BadDisplay,
                   QStringLiteral("SegmentCount failed with %1").arg(error.code()));
        return std::nullopt;
    } catch (...) {
        FUZZ_CHECK(false, QStringLiteral("SegmentCount threw something else than a ScriptError"));
    }
    FUZZ_CHECK(count >= 0 && count <= 999, QStringLiteral("%1 segments").arg(count));

    static const QRegularExpression segment(
        QStringLiteral("^strKeyLineNumber=\"([1-9][0-9]{0,2})\"\nstrKeyAirline=\"[A-Z0-9]{2}\"\n"
                       "strKeyBookingClass=\"[A-Z]{1,2}\"\nstrKeyBoardPoint=\"[A-Z]{3}\"\nstrKeyOffPoint=\"[A-Z]{3}\"\n"
                       "strKeyFlightNumber=\"([0-9]{1,4}|OPEN)\"\n$"));
    QStringList segments;
    int lastLine = 0;
    for (int i = 0; i < count; ++i) {
        const ResultBag bag = reader.ReadSegment(indexBag(i));
        const QString values = Fuzz::dump(bag).section(QLatin1Char('\n'), 1);
        const QRegularExpressionMatch match = segment.match(values);
        FUZZ_CHECK(match.hasMatch(), QStringLiteral("segment %1 reads as\n%2").arg(i).arg(values));
        const int line = match.captured(1).toInt();
        FUZZ_CHECK(line > lastLine, QStringLiteral("segment line %1 after line %2").arg(line).arg(lastLine));
        lastLine = line;
        segments.append(values);
    }
    for (const int outside : {-1, int(count)}) {
        try {
            reader.ReadSegment(indexBag(outside));
            FUZZ_CHECK(false, QStringLiteral("segment %1 of %2 was read").arg(outside).arg(count));
        } catch (const ScriptError &error) {
            FUZZ_CHECK(error.code() == LibraryErrors::BadRequest, QStringLiteral("refused with %1").arg(error.code()));
        }
    }
    return segments;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString display = Fuzz::utf8(data, size);
    const auto segments = read(display);
    if (!display.contains(QLatin1Char('\r')))
        FUZZ_CHECK(read(Fuzz::withCrLfAndTrailingBlanks(display)) == segments,
                   QStringLiteral("CR LF line ends or trailing blanks changed the reading"));
    return 0;
}
