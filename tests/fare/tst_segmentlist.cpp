/*
 * Checks the segment list: pairing the segments of a fare with those of the booking, laying out
 * the rows, sizing the list, and working out the passengers and segments a fare is stored for.
 * matchSegments fills colSegments and astrLineNr in the record and returns the row texts;
 * formatSegmentRow and segmentRelation build on those two columns, so matching has to come first.
 * For a fare chosen by price line the relations come from the record, otherwise from the options
 * in strLastCommand. Fares and bookings are built here from short literals, and a small city table
 * replaces host queries.
 */
#include "fare/Common.h"
#include "fare/CommonConstants.h"
#include "fare/SegmentList.h"
#include "hostlib/BookingSegmentList.h"
#include "tests/support/ScriptFixture.h"

#include <QFile>
#include <QTest>

#include <stdexcept>

namespace {

// One fare segment in short form. It has a destination but no from city, because the record
// derives that from the destination before it or, for the first segment, from strOrigin.
struct FareSegment {
    QString airline;
    QString flight;
    QString bookingClass;
    QString destination;
    bool surface = false;
    QString fareBasis = QStringLiteral("YOW");
    QString date = QStringLiteral("12SEP");
};

// Fills the record as the extraction does: every column from index 0 (empty) to n.
void fillRecord(FareRecord &fare, const QString &origin, const QList<FareSegment> &segments) {
    // Starting from an empty record drops the list and line numbers of an earlier fill.
    fare = FareRecord();
    fare.strOrigin = origin;
    QList<QStringList *> columns = {
        &fare.astrLineNr,     &fare.astrFareBasis,     &fare.astrBG,     &fare.astrNVA,     &fare.astrNVB,
        &fare.astrTktDes,     &fare.astrOrigFareBasis, &fare.astrOrigBG, &fare.astrOrigNVA, &fare.astrOrigNVB,
        &fare.astrOrigTktDes, &fare.astrAirline,       &fare.astrFlight, &fare.astrClass,   &fare.astrDate,
        &fare.astrDestination};
    // One entry more than there are segments, because index 0 is unused. Assigning the whole list
    // also makes the indexed writes below valid.
    for (QStringList *column : columns)
        *column = QStringList(segments.size() + 1);
    fare.ablnSurface = QList<bool>(segments.size() + 1, false);
    fare.ablnTransfer = QList<bool>(segments.size() + 1, false);
    for (int i = 1; i <= segments.size(); ++i) {
        // The literals count from 0 and the record from 1, so the first literal lands at index 1.
        const FareSegment &s = segments.at(i - 1);
        fare.astrAirline[i] = s.airline;
        fare.astrFlight[i] = s.flight;
        fare.astrClass[i] = s.bookingClass;
        fare.astrDestination[i] = s.destination;
        fare.astrDate[i] = s.date;
        // The original value is set equal to the current one, so the segment counts as unchanged.
        fare.astrFareBasis[i] = fare.astrOrigFareBasis[i] = s.fareBasis;
        fare.astrBG[i] = fare.astrOrigBG[i] = QStringLiteral("20K");
        fare.ablnSurface[i] = s.surface;
    }
}

// One booked segment. Unlike a fare segment it names both its points, and they are airports that
// may have to be converted to cities before comparing.
struct BookedSegment {
    QString line;
    QString airline;
    QString flight;
    QString bookingClass;
    QString board;
    QString off;
};

// Builds the booking under the same keys that the matching reads. The order of the literals is
// kept and matters, since matching walks through the booking once from front to back.
BookingSegmentList booking(const QList<BookedSegment> &segments) {
    BookingSegmentList list;
    for (const BookedSegment &s : segments) {
        ResultBag bag;
        bag.Add(QStringLiteral("strKeyLineNumber"), s.line);
        bag.Add(QStringLiteral("strKeyAirline"), s.airline);
        bag.Add(QStringLiteral("strKeyBookingClass"), s.bookingClass);
        bag.Add(QStringLiteral("strKeyBoardPoint"), s.board);
        bag.Add(QStringLiteral("strKeyOffPoint"), s.off);
        bag.Add(QStringLiteral("strKeyFlightNumber"), s.flight);
        list.Add(bag);
    }
    return list;
}

} // namespace

// The fixture is started without host objects, so a test sets the command, flag and record it
// needs directly.
class TestSegmentList : public QObject {
    Q_OBJECT

    ScriptFixture *fixture = nullptr;
    Common *common = nullptr;

    // The city table the open segments are converted through: airports FBU and GEN belong to city OSL, ARN to STO.
    void writeCityCodes() {
        // The path comes from common, so the fixture must be started first. The file is closed
        // when this function returns, before a test reads it.
        QFile file(common->cityCodesPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
        file.write("[Airports]\nFBU=OSL\nGEN=OSL\nARN=STO\nCPH=CPH\nBMA=STO\n");
    }

private slots:
    void init() {
        fixture = new ScriptFixture;
        common = &fixture->start(); // no terminal: the city table alone answers, no host query can happen
        common->objServices = std::make_unique<ScriptServices>(fixture->messages);
        writeCityCodes();
    }
    void cleanup() {
        delete fixture;
        fixture = nullptr;
        common = nullptr;
    }

    void matching_data() {
        QTest::addColumn<QList<FareSegment>>("fare");
        QTest::addColumn<QList<BookedSegment>>("booked");
        QTest::addColumn<QList<qint16>>("expectedSegments");
        QTest::addColumn<QStringList>("expectedLines");

        const FareSegment sk501{"SK", "501", "Y", "CPH"};
        // Numbers are compared by value, so 0501 equals 501. With airline and number equal, the
        // cities and the class are not looked at: C and LHR-JFK still match.
        QTest::newRow("0501 against 501, whatever cities and class")
            << QList<FareSegment>{{"SK", "0501", "Y", "CPH"}}
            << QList<BookedSegment>{{"3", "SK", "501", "C", "LHR", "JFK"}} << QList<qint16>{1} << QStringList{"", "3"};
        // The number alone is not enough; the airline has to agree too.
        QTest::newRow("same number, other airline")
            << QList<FareSegment>{sk501} << QList<BookedSegment>{{"1", "DY", "501", "Y", "OSL", "CPH"}}
            << QList<qint16>{} << QStringList{"", ""};
        // Without a number the airline, class and both cities decide. The fare starts in OSL and
        // goes to STO; GEN converts to OSL and ARN to STO, so they match.
        QTest::newRow("OPEN by city codes")
            << QList<FareSegment>{{"SK", "OPEN", "Y", "STO"}}
            << QList<BookedSegment>{{"2", "SK", "OPEN", "Y", "GEN", "ARN"}} << QList<qint16>{1} << QStringList{"", "2"};
        // CPH stays CPH in the city table and so differs from the origin OSL, although the off
        // point fits.
        QTest::newRow("OPEN, board point of another city")
            << QList<FareSegment>{{"SK", "OPEN", "Y", "STO"}}
            << QList<BookedSegment>{{"2", "SK", "OPEN", "Y", "CPH", "ARN"}} << QList<qint16>{} << QStringList{"", ""};
        QTest::newRow("OPEN, other class")
            << QList<FareSegment>{{"SK", "OPEN", "Y", "STO"}}
            << QList<BookedSegment>{{"2", "SK", "OPEN", "M", "GEN", "ARN"}} << QList<qint16>{} << QStringList{"", ""};
        // OPEN and a number do not match in either direction, even when airline, class and cities
        // agree; the next row is the reverse case.
        QTest::newRow("OPEN fare against a numeric flight")
            << QList<FareSegment>{{"SK", "OPEN", "Y", "STO"}}
            << QList<BookedSegment>{{"2", "SK", "1234", "Y", "GEN", "ARN"}} << QList<qint16>{} << QStringList{"", ""};
        QTest::newRow("numeric fare flight against OPEN")
            << QList<FareSegment>{{"SK", "1234", "Y", "STO"}}
            << QList<BookedSegment>{{"2", "SK", "OPEN", "Y", "GEN", "ARN"}} << QList<qint16>{} << QStringList{"", ""};
        QTest::newRow("booking order 2, 1, 3 gives one row")
            << QList<FareSegment>{{"SK", "501", "Y", "CPH"}, {"SK", "502", "Y", "STO"}, {"SK", "503", "Y", "OSL"}}
            << QList<BookedSegment>{{"1", "SK", "502", "Y", "CPH", "ARN"},
                                    {"2", "SK", "501", "Y", "OSL", "CPH"},
                                    {"3", "SK", "503", "Y", "ARN", "OSL"}}
            << QList<qint16>{1} << QStringList{"", "2", "", ""};
        QTest::newRow("surface sector: no row, but the next from city")
            << QList<FareSegment>{{"SK", "501", "Y", "CPH"}, {"", "", "", "STO", true}, {"SK", "OPEN", "Y", "OSL"}}
            << QList<BookedSegment>{{"1", "SK", "501", "Y", "OSL", "CPH"}, {"4", "SK", "OPEN", "Y", "BMA", "FBU"}}
            << QList<qint16>{1, 3} << QStringList{"", "1", "", "4"};
        // AY 900 is passed over while looking for 501. Booking segments that the fare does not
        // contain do not disturb the ones behind them.
        QTest::newRow("booking segments skipped on the way stay behind")
            << QList<FareSegment>{{"SK", "501", "Y", "CPH"}, {"SK", "503", "Y", "OSL"}}
            << QList<BookedSegment>{{"1", "AY", "900", "Y", "HEL", "OSL"},
                                    {"2", "SK", "501", "Y", "OSL", "CPH"},
                                    {"3", "SK", "503", "Y", "CPH", "OSL"}}
            << QList<qint16>{1, 2} << QStringList{"", "2", "3"};
        QTest::newRow("empty booking") << QList<FareSegment>{sk501} << QList<BookedSegment>{} << QList<qint16>{}
                                       << QStringList{"", ""};
    }
    void matching() {
        QFETCH(QList<FareSegment>, fare);
        QFETCH(QList<BookedSegment>, booked);
        QFETCH(QList<qint16>, expectedSegments);
        QFETCH(QStringList, expectedLines);

        fillRecord(common->fare, QStringLiteral("OSL"), fare);
        // The origin is OSL in each case, so the from city of segment 1 is fixed and the rows vary
        // just in segments and booking.
        const QStringList rows = SegmentList::matchSegments(*common, booking(booked));
        QCOMPARE(common->fare.colSegments, expectedSegments);
        QCOMPARE(common->fare.astrLineNr, expectedLines);
        // One row text per listed segment, and each must equal what formatSegmentRow gives for
        // that row. Rows count from 1, the returned list from 0.
        QCOMPARE(rows.size(), expectedSegments.size());
        for (int row = 1; row <= rows.size(); ++row)
            QCOMPARE(rows.at(row - 1), SegmentList::formatSegmentRow(common->fare, row));
    }

    void surfaceSectorGivesTheFromCityOfTheRow() {
        fillRecord(common->fare, QStringLiteral("OSL"),
                   {{"SK", "501", "Y", "CPH"}, {"", "", "", "STO", true}, {"SK", "OPEN", "Y", "OSL"}});
        const QStringList rows = SegmentList::matchSegments(
            *common, booking({{"1", "SK", "501", "Y", "OSL", "CPH"}, {"4", "SK", "OPEN", "Y", "BMA", "FBU"}}));
        QCOMPARE(rows.size(), 2);
        // The route field starts after the three characters of the line number and is ten wide, so
        // STO-OSL is padded with three blanks.
        QCOMPARE(rows.at(1).mid(3, 10), QStringLiteral("STO-OSL   "));
    }

    void rebuildingReplacesTheList() {
        fillRecord(common->fare, QStringLiteral("OSL"), {{"SK", "501", "Y", "CPH"}});
        // Leftovers of an earlier run. Matching must replace them: appending would give four
        // entries instead of one.
        common->fare.colSegments = {1, 1, 1};
        SegmentList::matchSegments(*common, booking({{"1", "SK", "501", "Y", "OSL", "CPH"}}));
        QCOMPARE(common->fare.colSegments, QList<qint16>{1});
    }

    void flightNumberOutsideSixteenBitsFails() {
        // The largest signed 16-bit number is 32767, so 40000 does not fit. The fare's own flight
        // number is enough to fail, as the booked 501 is in range.
        fillRecord(common->fare, QStringLiteral("OSL"), {{"SK", "40000", "Y", "CPH"}});
        QVERIFY_THROWS_EXCEPTION(std::overflow_error,
                                 SegmentList::matchSegments(*common, booking({{"1", "SK", "501", "Y", "OSL", "CPH"}})));
    }

    void rowText_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("fareBasis");
        QTest::addColumn<QString>("expected");
        // 3 + 10 + 3 + 5 + 2 + 6 + 17 + 9 + 8 + 8 + 3 = 74 characters
        QTest::newRow("line 7 as 07") << "7"
                                      << "YOW"
                                      << "07 OSL-CPH   SK 501  Y 12SEP YOW              NOR      01SEP   30SEP   20K";
        // A short number is padded to two digits and followed by a blank, while three digits use
        // the whole field and touch the route.
        QTest::newRow("line 123 fills the field")
            << "123"
            << "YOW"
            << "123OSL-CPH   SK 501  Y 12SEP YOW              NOR      01SEP   30SEP   20K";
        // Twenty letters are cut after Q, the seventeenth, so the ticket designator follows
        // without a blank and the columns behind it stay in place.
        QTest::newRow("fare basis cut at 17")
            << "12"
            << "ABCDEFGHIJKLMNOPQRST"
            << "12 OSL-CPH   SK 501  Y 12SEP ABCDEFGHIJKLMNOPQNOR      01SEP   30SEP   20K";
    }
    void rowText() {
        QFETCH(QString, line);
        QFETCH(QString, fareBasis);
        QFETCH(QString, expected);
        fillRecord(common->fare, QStringLiteral("OSL"), {{"SK", "501", "Y", "CPH"}});
        FareRecord &fare = common->fare;
        fare.colSegments = {1};
        fare.astrLineNr[1] = line;
        fare.astrFareBasis[1] = fareBasis;
        fare.astrTktDes[1] = QStringLiteral("NOR");
        // The two dates differ so that swapped columns would show: NVB comes before NVA in the
        // row.
        fare.astrNVB[1] = QStringLiteral("01SEP");
        fare.astrNVA[1] = QStringLiteral("30SEP");

        const QString row = SegmentList::formatSegmentRow(fare, 1);
        QCOMPARE(row.size(), SegmentList::kRowLength);
        QCOMPARE(row, expected);
        QCOMPARE(fare.astrFareBasis[1], fareBasis); // the record keeps it whole
        // The box shows the row from the route to the date. Those fields take 10 + 3 + 5 + 2 + 6 =
        // 26 characters, and the last blank is left out, which gives 25.
        QCOMPARE(SegmentList::segmentBoxText(row), row.mid(3, 25));
        // The column constants are offsets from 0 into the row. Adding the widths in front gives
        // 29 for the fare basis, 46 for the ticket designator, 55 for NVB, 63 for NVA and 71 for
        // the baggage. A changed field width moves the columns behind it.
        QCOMPARE(row.mid(SegmentList::kFareBasisColumn, 3), fareBasis.left(3));
        QCOMPARE(row.mid(SegmentList::kTicketDesColumn, 3), QStringLiteral("NOR"));
        QCOMPARE(row.mid(SegmentList::kNVBColumn, 5), QStringLiteral("01SEP"));
        QCOMPARE(row.mid(SegmentList::kNVAColumn, 5), QStringLiteral("30SEP"));
        QCOMPARE(row.mid(SegmentList::kBGColumn, 3), QStringLiteral("20K"));
    }

    void rowOutsideTheListFails() {
        fillRecord(common->fare, QStringLiteral("OSL"), {{"SK", "501", "Y", "CPH"}});
        common->fare.colSegments = {1};
        // The list has one row, so 2 is past its end and 0 lies before the first row.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, SegmentList::formatSegmentRow(common->fare, 2));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, SegmentList::formatSegmentRow(common->fare, 0));
        // Here the row exists, but it points to segment 5 while the record ends at segment 1.
        common->fare.colSegments = {5};
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, SegmentList::formatSegmentRow(common->fare, 1));
    }

    void growth_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("expected");
        // High enough that the screen does not limit the rows tested with it.
        const int tall = 20000;
        QTest::newRow("1 row keeps the designed size") << 1 << tall << 0;
        // The designed form has room for one row, and each further row adds 225: (4 - 1) * 225 =
        // 675.
        QTest::newRow("4 rows") << 4 << tall << 675;
        QTest::newRow("10 rows") << 10 << tall << 2025;
        // Growth stops at ten rows, (10 - 1) * 225 = 2025; rows beyond that do not make the list
        // taller.
        QTest::newRow("12 rows: ten visible") << 12 << tall << 2025;
        // An empty list follows the same formula, (0 - 1) * 225, so the result may be negative and
        // callers cannot treat it as an unsigned size.
        QTest::newRow("no row") << 0 << tall << -225;
        // Ten rows would need 2025, but the screen leaves 6 * 225 + 100 = 1450. Just whole rows
        // are used, so the growth is 1350 and the remaining 100 stay unused.
        QTest::newRow("screen for 6 more rows") << 10 << 4575 + 6 * 225 + 100 << 1350;
        // The limit is inclusive: a form that fills the screen exactly is allowed.
        QTest::newRow("exactly fitting screen") << 4 << 4575 + 675 << 675;
        // The room is -500, which is -2.2 rows. It is cut toward zero to -2 rows, or -450.
        QTest::newRow("screen lower than the form") << 4 << 4575 - 500 << -450;
        // -100 is less than one row, and cutting toward zero leaves the size unchanged.
        QTest::newRow("screen a little lower than the form") << 1 << 4575 - 100 << 0;
    }
    void growth() {
        QFETCH(int, rows);
        QFETCH(int, screen);
        QFETCH(int, expected);
        QCOMPARE(SegmentList::listGrowth(rows, 4575, screen), expected);
    }

    // The relation joins the options with the wanted marker by commas, after removing letters and
    // empty pieces. Hyphens and commas inside an option are kept, so 2-3 remains a range.
    void relations_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("segments");
        QTest::addColumn<QString>("passengers");
        QTest::newRow("FXP/S2-3/P1") << "FXP/S2-3/P1"
                                     << "2-3"
                                     << "1";
        QTest::newRow("FXP/S2/S4") << "FXP/S2/S4"
                                   << "2,4"
                                   << "";
        // An empty option once left its separator behind ("2,"), which no OK could get past.
        QTest::newRow("FXP/S2/S: the empty last option is skipped") << "FXP/S2/S"
                                                                    << "2"
                                                                    << "";
        QTest::newRow("FXP/S/S2: the empty first option is skipped") << "FXP/S/S2"
                                                                     << "2"
                                                                     << "";
        // The pieces are 3A, an empty one and 5. The letter goes, the empty piece is dropped, and
        // 3,5 remains without a double comma.
        QTest::newRow("FXP/S3A/S/S5: an empty option between") << "FXP/S3A/S/S5"
                                                               << "3,5"
                                                               << "";
        // SA is not empty in the command but becomes so once its letter is removed, so the check
        // for empty pieces has to follow the stripping.
        QTest::newRow("FXP/S2/SA/P: options left empty by stripping") << "FXP/S2/SA/P/P1"
                                                                      << "2"
                                                                      << "1";
        // Empty pieces are dropped inside an option too: ,2, gives 2 and 1,,3 gives 1,3.
        QTest::newRow("FXP/S,2,/P1,,3: empty pieces inside options") << "FXP/S,2,/P1,,3"
                                                                     << "2"
                                                                     << "1,3";
        QTest::newRow("FXP/S3A: the letter is removed") << "FXP/S3A"
                                                        << "3"
                                                        << "";
        QTest::newRow("FXP/P1,2") << "FXP/P1,2"
                                  << ""
                                  << "1,2";
        QTest::newRow("no options") << "FXP"
                                    << ""
                                    << "";
        // /R,U and /RC carry other markers and add nothing to either relation.
        QTest::newRow("other options between") << "FXP/R,U/S4/P2/RC"
                                               << "4"
                                               << "2";
        // The marker is compared with case, so /s2 is no segment option, while /P1 beside it still
        // counts.
        QTest::newRow("lower case marker is not one") << "FXP/s2/P1"
                                                      << ""
                                                      << "1";
    }
    void relations() {
        QFETCH(QString, command);
        QFETCH(QString, segments);
        QFETCH(QString, passengers);
        common->strLastCommand = command;
        // Both relations are read from the one command, which shows that neither marker picks up
        // the other's options.
        QCOMPARE(SegmentList::relationOf(*common, QStringLiteral("/S")), segments);
        QCOMPARE(SegmentList::relationOf(*common, QStringLiteral("/P")), passengers);
    }

    // A fare chosen by price line is stored for that price line's passengers; before, the relation came only from
    // a /P option, so a child's fare went out for every passenger (or for all those of FXP/P1-2).
    void passengerRelation_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("byPriceLine");
        QTest::addColumn<QString>("pax");
        QTest::addColumn<QString>("expected");
        QTest::newRow("single fare: its /P option") << "FXP/S3-5/P1-2" << false << "1-2"
                                                    << "1-2";
        // The record names passenger 1, but without the price line flag it is not consulted. An
        // empty relation stands for all passengers.
        QTest::newRow("single fare without /P: all passengers") << "FXP" << false << "1"
                                                                << "";
        QTest::newRow("several fares, child on line 2") << "FXP" << true << "2"
                                                        << "2";
        // The flag wins over the command: /P1-2 is ignored and passenger 2 of the price line is
        // used.
        QTest::newRow("several fares after FXP/P1-2, child on line 2") << "FXP/P1-2" << true << "2"
                                                                       << "2";
        QTest::newRow("agent's own FQQ2: a list") << "FQQ2" << true << "1,3"
                                                  << "1,3";
        QTest::newRow("agent's own FQQ1: a range") << "FQQ1" << true << "1-2"
                                                   << "1-2";
    }
    void passengerRelation() {
        QFETCH(QString, command);
        QFETCH(bool, byPriceLine);
        QFETCH(QString, pax);
        QFETCH(QString, expected);
        common->strLastCommand = command;
        // This flag alone chooses the source: strPassengers when set, the /P options of the last
        // command when not.
        common->blnFareByPriceLine = byPriceLine;
        common->fare.strPassengers = pax;
        QCOMPARE(SegmentList::passengerRelation(*common), expected);
    }

    // Never stored for all passengers when the price line's passengers are unknown.
    void priceLineFareWithoutPassengersFails() {
        // The command does have a /P option, so falling back to it would give 1-2 and the missing
        // passengers would go unnoticed.
        common->strLastCommand = QStringLiteral("FXP/P1-2");
        common->blnFareByPriceLine = true;
        // A lone comma leaves nothing after empty pieces are dropped, so it must fail just like an
        // empty text.
        for (const QString &pax : {QString(), QStringLiteral(",")}) {
            common->fare.strPassengers = pax;
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SegmentList::passengerRelation(*common));
        }
    }

    // A fare chosen by price line is stored for the segments of its fare quote, as the booking holds them: the
    // agent's own FQQ2 has no /S, and an empty relation stored the fare for every segment of the booking.
    void segmentRelation_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("byPriceLine");
        QTest::addColumn<QList<FareSegment>>("fare");
        QTest::addColumn<QList<BookedSegment>>("booked");
        QTest::addColumn<QString>("expected");
        const QList<FareSegment> there{{"SK", "501", "Y", "CPH"}, {"SK", "502", "Y", "STO"}, {"SK", "503", "Y", "OSL"}};
        const QList<BookedSegment> consecutive{{"3", "SK", "501", "Y", "OSL", "CPH"},
                                               {"4", "SK", "502", "Y", "CPH", "ARN"},
                                               {"5", "SK", "503", "Y", "ARN", "OSL"},
                                               {"6", "DY", "900", "Y", "OSL", "BGO"}};
        QTest::newRow("single fare: its /S option") << "FXP/S3-5" << false << there << consecutive << "3-5";
        QTest::newRow("single fare without /S: all segments") << "FXP" << false << there << consecutive << "";
        // The command has no /S, so the result can come just from the matched lines: 3, 4 and 5
        // follow one another and are joined to 3-5.
        QTest::newRow("agent's own FQQ2: a range") << "FQQ2" << true << there << consecutive << "3-5";
        QTest::newRow("price line after FXP/S3-5") << "FXP/S3-5" << true << there << consecutive << "3-5";
        QTest::newRow("a booked segment between them") << "FQQ2" << true << there
                                                       << QList<BookedSegment>{{"3", "SK", "501", "Y", "OSL", "CPH"},
                                                                               {"4", "DY", "900", "Y", "CPH", "BGO"},
                                                                               {"5", "SK", "502", "Y", "CPH", "ARN"},
                                                                               {"6", "SK", "503", "Y", "ARN", "OSL"}}
                                                       << "3,5-6";
        // The surface sector has no line number and is left out without causing a failure, unlike
        // a flown segment that is not booked.
        QTest::newRow("a surface sector is no segment")
            << "FQQ1" << true
            << QList<FareSegment>{{"SK", "501", "Y", "CPH"}, {"", "", "", "STO", true}, {"SK", "OPEN", "Y", "OSL"}}
            << QList<BookedSegment>{{"2", "SK", "501", "Y", "OSL", "CPH"}, {"4", "SK", "OPEN", "Y", "BMA", "FBU"}}
            << "2,4";
        // Lines are compared as numbers: 10 follows 9 and extends the range, whereas 12 does not
        // follow 10 and starts a new piece.
        QTest::newRow("line numbers of two digits") << "FQQ2" << true << there
                                                    << QList<BookedSegment>{{"9", "SK", "501", "Y", "OSL", "CPH"},
                                                                            {"10", "SK", "502", "Y", "CPH", "ARN"},
                                                                            {"12", "SK", "503", "Y", "ARN", "OSL"}}
                                                    << "9-10,12";
    }
    void segmentRelation() {
        QFETCH(QString, command);
        QFETCH(bool, byPriceLine);
        QFETCH(QList<FareSegment>, fare);
        QFETCH(QList<BookedSegment>, booked);
        QFETCH(QString, expected);
        fillRecord(common->fare, QStringLiteral("OSL"), fare);
        // Matching writes the line numbers that segmentRelation joins for a price line fare, so it
        // has to run first.
        SegmentList::matchSegments(*common, booking(booked));
        common->strLastCommand = command;
        common->blnFareByPriceLine = byPriceLine;
        QCOMPARE(SegmentList::segmentRelation(*common), expected);
    }

    // Never stored for fewer segments than the price line priced: a flown segment the booking does not hold is
    // refused with a message that says so.
    void priceLineFareWithASegmentNotBookedFails() {
        fillRecord(common->fare, QStringLiteral("OSL"), {{"SK", "501", "Y", "CPH"}, {"SK", "502", "Y", "STO"}});
        // Segment 502 is not in the booking, so it keeps an empty line number; this is what the
        // price line case below stumbles over.
        SegmentList::matchSegments(*common, booking({{"3", "SK", "501", "Y", "OSL", "CPH"}}));
        common->strLastCommand = QStringLiteral("FXP/S3-4");
        QCOMPARE(SegmentList::segmentRelation(*common), QStringLiteral("3-4")); // a pricing's own fare: its /S
        // Same record and same command, now marked as a price line fare: returning 3 alone would
        // store a fare priced for two segments on just one.
        common->blnFareByPriceLine = true;
        // Caught by hand instead of with the macro, because the code and the text of the error are
        // checked as well.
        try {
            SegmentList::segmentRelation(*common);
            QFAIL("a price line fare with a segment not booked got a relation");
        } catch (const ScriptError &e) {
            QCOMPARE(e.code(), 200);
            QCOMPARE(e.text(), CommonConstants::strPriceLineSegmentsNotBooked);
        }
    }

    // commandOptions returns the raw pieces in command order, with letters and empty options kept;
    // relationOf is where they are cleaned. An option that is absent gives an empty list, whereas
    // an empty option gives one empty entry.
    void optionsBeforeStripping() {
        QCOMPARE(SegmentList::commandOptions(QStringLiteral("FXP/S3A/S/S5"), QStringLiteral("/S")),
                 (QStringList{"3A", "", "5"}));
        QCOMPARE(SegmentList::commandOptions(QStringLiteral("FXP/S/S2"), QStringLiteral("/S")), (QStringList{"", "2"}));
        QCOMPARE(SegmentList::commandOptions(QStringLiteral("FXP/P1"), QStringLiteral("/S")), QStringList());
    }
};

// As with the other tests, no window is needed, and the moc include below supplies the meta-object
// code for the class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSegmentList)
#include "tst_segmentlist.moc"
