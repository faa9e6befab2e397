/*
 * Checks how BookingReader turns the text of a booking display into segments, and how it refuses
 * text it cannot read. A test puts a display into the script behind a ScriptedLink, or a scenario
 * behind a simulated host; the HostTerminal fetches it through the link when a reader first asks,
 * and keeps it until Refresh. Readers made on the same terminal therefore share one read, which
 * several tests count. Refusals are checked twice over, as a thrown ScriptError and as the error
 * number left in ScriptServices.
 */
#include "hostlib/BookingReader.h"
#include "hostlib/BookingSegmentList.h"
#include "hostlib/HostTerminal.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/ScriptFunctions.h"
#include "hostlib/ScriptServices.h"
#include "hostsim/SimulatedHostLink.h"
#include "tests/support/Recorders.h"
#include "tests/support/ScriptedLink.h"

#include <QTest>

namespace {

// The columns count: the flight number is right-aligned in four places, so 501 has an extra blank
// before it. Tests below make bad bookings by replacing exact pieces of this text; a piece that no
// longer matches would leave the booking good, and its row would fail for want of an exception.
const QString kSample = QStringLiteral(R"(BOOKING 7XK4QP   OSLSK2100   10FEB 0915Z
  1.HANSEN/KARI MRS           2.HANSEN/OLE MR
  3  SK 1462 M  12MAR OSLCPH HK2  0710 0820
  4  SK  501 M  12MAR CPHLHR HK2  0905 0950
  5  BA  766 M  19MAR LHROSL HK2  1705 2020
  6 AP OSL 22 33 44 55 - TRAVEL ONE AS
  7 TK OK10FEB/OSLSK2100
)");

const QString kOpen = QStringLiteral(R"(BOOKING K2PW9D   OSLSK2100   11MAY 1310Z
  1.LIE/TORE MR
  2  SK 1303 Y  02JUN OSLLHR HK1  0750 0935
  3  BA OPEN Y        LGWEDI DK1
  4  BA OPEN YB       EDIOSL DK1
  5  ARNK
  6 AP OSL 90 80 70 60
)");

// Rows are filled by position, with the flight last although the display shows it before the
// class. All fields are strings, so two swapped values would still compile.
struct Segment {
    QString line, airline, bookingClass, board, off, flight;
    bool operator==(const Segment &) const = default;
};

} // namespace

class TestBookingReader : public QObject {
    Q_OBJECT

    RecordingPresenter presenter;
    std::unique_ptr<ScriptServices> services;
    // Shared with the link, so a test can still change the booking and read the counters after the
    // link has been moved into the terminal.
    std::shared_ptr<ScriptedLink::Script> script;
    std::unique_ptr<HostTerminal> terminal;

    void useLink(std::unique_ptr<HostLink> link) {
        terminal = std::make_unique<HostTerminal>(*services, std::move(link));
    }

    // Reads the booking as the fare update form does: a count with one reader, the segments with another.
    QList<Segment> readAll() {
        BookingReader counter(*terminal);
        BookingReader reader(*terminal);
        BookingSegmentList list;
        const qint16 count = counter.SegmentCount();
        // ReadSegment counts from 0 but the list from 1: the segment read with index 0 comes back
        // as entry 1.
        for (qint16 i = 0; i < count; ++i) {
            ResultBag bag;
            bag.Add(QStringLiteral("intKeyIndex"), i);
            list.Add(reader.ReadSegment(bag));
        }
        QList<Segment> segments;
        for (int i = 1; i <= list.Count(); ++i)
            segments.append({list.LineNumber(i), list.Airline(i), list.BookingClass(i), list.BoardPoint(i),
                             list.OffPoint(i), list.FlightNumber(i)});
        return segments;
    }

    // A failed check in here ends only this helper, not the test that calls it, so it belongs at
    // the end of a test.
    void expectBadDisplay(const QString &booking) {
        script->booking = booking;
        BookingReader reader(*terminal);
        QVERIFY_THROWS_EXCEPTION(ScriptError, reader.SegmentCount());
        QCOMPARE(services->ErrorNumber(), LibraryErrors::BadDisplay);
        QCOMPARE(services->ErrorTitle(), QStringLiteral("Tarifix"));
        QVERIFY2(services->ErrorText().startsWith(QStringLiteral("The booking display could not be read: ")),
                 qPrintable(services->ErrorText()));
    }

private slots:
    // Runs before every test function and every data row, so the read counts start afresh and no
    // error number carries over.
    void init() {
        services = std::make_unique<ScriptServices>(presenter);
        script = std::make_shared<ScriptedLink::Script>();
        useLink(std::make_unique<ScriptedLink>(script));
    }

    void readsTheSampleBooking() {
        script->booking = kSample;
        const QList<Segment> expected{{"3", "SK", "M", "OSL", "CPH", "1462"},
                                      {"4", "SK", "M", "CPH", "LHR", "501"},
                                      {"5", "BA", "M", "LHR", "OSL", "766"}};
        QCOMPARE(readAll(), expected);
        // The terminal reads the display once for both readers; no host command is sent.
        QCOMPARE(script->bookingReads, 1);
        QVERIFY(script->commands.isEmpty());
    }

    void refreshReadsTheBookingAgain() {
        script->booking = kSample;
        QCOMPARE(readAll().size(), 3);
        // Drops the kept display without reading a new one, so the booking set on the next line is
        // the one read. The count of 2 covers both calls of readAll.
        terminal->Refresh();
        script->booking = kOpen;
        const QList<Segment> segments = readAll();
        QCOMPARE(script->bookingReads, 2);
        QCOMPARE(segments.first().flight, QStringLiteral("1303"));
    }

    void readsOpenSegmentsAndSkipsArnk() {
        // The replacement works in place, so it is done on a copy. Each line gets trailing blanks
        // and a carriage return, which must not disturb the columns before them.
        script->booking = QString(kOpen).replace(QStringLiteral("\n"), QStringLiteral("   \r\n"));
        const QList<Segment> expected{{"2", "SK", "Y", "OSL", "LHR", "1303"},
                                      {"3", "BA", "Y", "LGW", "EDI", "OPEN"},
                                      {"4", "BA", "YB", "EDI", "OSL", "OPEN"}};
        QCOMPARE(readAll(), expected);
    }

    // The record locator names the booking in the journal of stored fares: only a plain word of capitals and digits
    // after "BOOKING" is one, and a header without one still reads the segments.
    void readsTheRecordLocator_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("locator");
        QTest::newRow("sample") << "BOOKING 7XK4QP   OSLSK2100   10FEB 0915Z"
                                << "7XK4QP";
        QTest::newRow("header alone") << "BOOKING K2PW9D"
                                      << "K2PW9D";
        QTest::newRow("trailing blanks") << "BOOKING K2PW9D   "
                                         << "K2PW9D";
        QTest::newRow("two blanks before") << "BOOKING  K2PW9D   OSLSK2100"
                                           << "K2PW9D";
        QTest::newRow("none") << "BOOKING"
                              << "";
        QTest::newRow("glued to the header") << "BOOKINGK2PW9D"
                                             << "";
        QTest::newRow("small letters") << "BOOKING k2pw9d"
                                       << "";
        QTest::newRow("a sign") << "BOOKING K2PW/D"
                                << "";
        // Ten characters are the most a locator may have: this row is read, while the next one,
        // with eleven, gives an empty locator.
        QTest::newRow("ten characters") << "BOOKING ABCDE12345"
                                        << "ABCDE12345";
        QTest::newRow("eleven characters") << "BOOKING ABCDE123456"
                                           << "";
    }
    void readsTheRecordLocator() {
        QFETCH(QString, header);
        QFETCH(QString, locator);
        // The passenger and segment lines are good in every row, so a header without a locator
        // must still give a count of 1.
        script->booking = header + QStringLiteral("\n  1.LIE/TORE MR\n  2  SK 1303 Y  02JUN OSLLHR HK1  0750 0935\n");
        BookingReader reader(*terminal);
        QCOMPARE(reader.RecordLocator(), locator);
        QCOMPARE(reader.SegmentCount(), qint16(1));
        QCOMPARE(script->bookingReads, 1);
    }

    void aBookingWithoutSegmentsHasNone() {
        script->booking = QStringLiteral("BOOKING 7XK4QP\n  1.HANSEN/KARI MRS\n  2 AP OSL 22 33 44 55\n");
        BookingReader reader(*terminal);
        // Passenger and contact lines are numbered too but are no segments. A booking without
        // segments is a valid answer of 0, unlike an empty display, which is refused.
        QCOMPARE(reader.SegmentCount(), qint16(0));
    }

    void readSegmentTakesTheIndexAsNumberOrText() {
        script->booking = kSample;
        BookingReader reader(*terminal);
        ResultBag bag;
        bag.Add(QStringLiteral("intKeyIndex"), QStringLiteral("2"));
        bag = reader.ReadSegment(bag);
        QCOMPARE(ScriptFunctions::ToString(bag.Item(QStringLiteral("strKeyLineNumber"))), QStringLiteral("5"));
        QCOMPARE(ScriptFunctions::ToString(bag.Item(QStringLiteral("strKeyFlightNumber"))), QStringLiteral("766"));
    }

    void readSegmentRefusesABadIndex_data() {
        QTest::addColumn<QVariant>("index");
        QTest::newRow("missing") << QVariant();
        QTest::newRow("negative") << QVariant(-1);
        // Three segments have the indexes 0 to 2, so 3 is the first one too high.
        QTest::newRow("past the end") << QVariant(3);
        QTest::newRow("text") << QVariant(QStringLiteral("two"));
    }
    void readSegmentRefusesABadIndex() {
        QFETCH(QVariant, index);
        script->booking = kSample;
        BookingReader reader(*terminal);
        ResultBag bag;
        // A number goes in as the qint16 that readAll uses, a text as text; the invalid variant of
        // the "missing" row adds nothing, so the bag stays without the key.
        if (index.typeId() == QMetaType::Int)
            bag.Add(QStringLiteral("intKeyIndex"), qint16(index.toInt()));
        else if (index.isValid())
            bag.Add(QStringLiteral("intKeyIndex"), index.toString());
        QVERIFY_THROWS_EXCEPTION(ScriptError, reader.ReadSegment(bag));
        QCOMPARE(services->ErrorNumber(), LibraryErrors::BadRequest);
    }

    void refusesAMalformedBooking_data() {
        QTest::addColumn<QString>("booking");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << QStringLiteral("\n   \n");
        QTest::newRow("no header") << QString(kSample).remove(0, kSample.indexOf(QLatin1Char('\n')) + 1);
        QTest::newRow("error text") << QStringLiteral("NO ACTIVE BOOKING\n");
        QTest::newRow("letter in flight")
            << QString(kSample).replace(QStringLiteral("SK 1462"), QStringLiteral("SK 14X2"));
        // Same length as before: only the number moves one column to the left, and the rest of the
        // line stays in its columns.
        QTest::newRow("flight not right-aligned")
            << QString(kSample).replace(QStringLiteral("SK  501 M "), QStringLiteral("SK 501  M "));
        QTest::newRow("shifted line") << QString(kSample).replace(QStringLiteral("  5  BA"),
                                                                  QStringLiteral("  5  BA "));
        QTest::newRow("cut after the class") << QString(kSample).replace(
            QStringLiteral("  4  SK  501 M  12MAR CPHLHR HK2  0905 0950"), QStringLiteral("  4  SK  501 M"));
        QTest::newRow("airport with digit")
            << QString(kSample).replace(QStringLiteral("OSLCPH"), QStringLiteral("OS1CPH"));
        // Segment numbers must rise strictly: 3, 4, 2 is refused here and 3, 4, 4 in the next row.
        QTest::newRow("line numbers go back")
            << QString(kSample).replace(QStringLiteral("  5  BA"), QStringLiteral("  2  BA"));
        QTest::newRow("line number repeated")
            << QString(kSample).replace(QStringLiteral("  5  BA"), QStringLiteral("  4  BA"));
        // Line 0 once passed as an unnumbered line: the order check was skipped and a segment numbered 0 was read.
        QTest::newRow("segment line 0 after line 4")
            << QString(kSample).replace(QStringLiteral("  5  BA"), QStringLiteral("  0  BA"));
        QTest::newRow("first segment line 0")
            << QString(kSample).replace(QStringLiteral("  3  SK"), QStringLiteral("  0  SK"));
        QTest::newRow("segment line 000")
            << QString(kSample).replace(QStringLiteral("  3  SK"), QStringLiteral("000  SK"));
        QTest::newRow("passenger line 0")
            << QString(kSample).replace(QStringLiteral("  1.HANSEN"), QStringLiteral("  0.HANSEN"));
        QTest::newRow("more pages") << kSample + QStringLiteral(")\n");
        // kSample ends with a line break, so the 70 characters form a line of their own after a
        // good booking.
        QTest::newRow("over-long line") << kSample + QString(70, QLatin1Char('X'));
        QTest::newRow("huge") << QString(4 * 1000 * 1000, QLatin1Char('B'));
    }
    void refusesAMalformedBooking() {
        QFETCH(QString, booking);
        expectBadDisplay(booking);
    }

    void aFailedLinkIsTheLinksError() {
        script->open = false;
        BookingReader reader(*terminal);
        QVERIFY_THROWS_EXCEPTION(ScriptError, reader.SegmentCount());
        // A closed link gives LinkFailed, not BadDisplay: no text arrived that could be called
        // unreadable.
        QCOMPARE(services->ErrorNumber(), LibraryErrors::LinkFailed);
    }

    // The reader sees every bundled scenario's booking as the scenario holds it.
    void readsEveryBundledBooking() {
        for (const QString &name : Scenario::bundledNames()) {
            QString error;
            const auto scenario = Scenario::load(name, &error);
            QVERIFY2(scenario, qPrintable(error));
            const auto host = std::make_shared<SimulatedHost>(*scenario);
            // Each scenario gets its own terminal, or the display kept from the one before would
            // be read again.
            useLink(std::make_unique<SimulatedHostLink>(host));
            QList<Segment> expected;
            // ARNK lines are left out, as the reader skips them, while the other segments keep
            // their line numbers, so gaps in the numbering are expected.
            for (const BookingSegment &s : scenario->segments) {
                if (!s.arnk)
                    expected.append({QString::number(s.line), s.airline, s.bookingClass, s.board, s.off, s.flight});
            }
            QCOMPARE(readAll(), expected);
            QCOMPARE(host->bookingReads(), 1);
            QVERIFY(host->receivedCommands().isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestBookingReader)
#include "tst_bookingreader.moc"
