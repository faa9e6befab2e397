// The stored-fare update: up to three TTI commands built from the fare update form and the fare record, each
// judged on the host's reply before the next is sent.

#include "fare/TTIUpdate.h"

#include "fare/Common.h"
#include "fare/CommonConstants.h"
#include "fare/ErrorConstants.h"
#include "fare/PlainNumber.h"
#include "hostlib/MessagePresenter.h"
#include "hostlib/ScriptFunctions.h"
#include "hostlib/TSTDisplayParser.h"
#include "hostlib/TTICommand.h"

#include <cmath>
#include <stdexcept>

namespace {

const QString kTTIErrorTitle = QStringLiteral("TTI response error");
const QString kTTIErrorText = QStringLiteral("The TTI command raised an error. ") + CommonConstants::strCRLF +
                              QStringLiteral("Check your input.");

// The value of a plain number with blanks around it allowed (see ReadsAsNumber); false when text is not one.
bool plainNumber(const QString &text, double &value) {
    const QString t = text.trimmed();
    if (!PlainNumber::parse(t))
        return false;
    bool ok = false;
    value = t.toDouble(&ok);
    return ok;
}

} // namespace

namespace TTIUpdate {

QStringList TaxList(const QString &taxes) {
    return (QLatin1Char('/') + taxes).split(QLatin1Char('/'));
}

bool ReadsAsNumber(const QString &text) {
    double value = 0;
    return plainNumber(text, value);
}

bool FlightNumbersAgree(const QString &flight, const QString &number) {
    double a = 0;
    double b = 0;
    if (plainNumber(flight, a) && plainNumber(number, b))
        return std::nearbyint(a) == std::nearbyint(b);
    return flight == number;
}

bool Send(Common &common, const FareUpdateView &form, const BuildObserver &observer) {
    return common.Guard(ErrorConstants::errSendTTICommand, [&]() -> bool {
        if (!common.objServices)
            throw std::logic_error("no script services");
        ScriptServices &services = *common.objServices;
        HostTerminal &terminal = common.terminal();
        const FareRecord &fare = common.fare;

        TTICommand builder(services);
        TTICommand replyReader(services);
        TSTDisplayParser tstParser(services);

        auto send = [&](const ResultBag &bag) -> QString {
            if (observer)
                observer(bag);
            return terminal.SendCommand(builder.Build(bag));
        };
        // True when the reply accepts the command; otherwise the agent is told and the update stops.
        auto accepted = [&](const QString &reply) -> bool {
            const ResultBag judged = replyReader.ParseResponse(reply);
            if (ScriptFunctions::ToBoolean(judged.Item(QStringLiteral("blnKeyTST"))))
                return true;
            services.presenter().showMessageBox(kTTIErrorTitle, kTTIErrorText);
            return false;
        };

        // Command 1: the fare level. Once a stored fare was created in this run, it is updated instead of
        // creating another one beside it.
        const QStringList taxes = TaxList(form.boxText(FareBox::Taxes));
        ResultBag bag1;
        bag1.Add(QStringLiteral("strKeyEquivFare"), form.boxText(FareBox::Equiv));
        bag1.Add(QStringLiteral("strKeyPasAsso"), form.boxText(FareBox::PassRel));
        bag1.Add(QStringLiteral("strKeySegAsso"), form.boxText(FareBox::SegRel));
        bag1.Add(QStringLiteral("strKeyFareIndicator"), form.boxText(FareBox::FareIdentifier));
        bag1.Add(QStringLiteral("strKeyFare"), form.boxText(FareBox::Fare));
        bag1.Add(QStringLiteral("strKeyTaxArray"), taxes);
        if (!common.strStoredTSTNum.isEmpty())
            bag1.Add(QStringLiteral("strKeyTSTNum"), common.strStoredTSTNum);
        const QString reply1 = send(bag1);
        if (!accepted(reply1))
            return false;

        const ResultBag tstBag = tstParser.ReadTSTNumber(ResultBag(), reply1);
        const QString tstNumber = ScriptFunctions::ToString(tstBag.Item(QStringLiteral("strKeyTSTNum")));
        common.strStoredTSTNum = tstNumber;

        // Command 2: the fare calculation; its reply lists the stored fare's flight lines.
        ResultBag bag2;
        bag2.Add(QStringLiteral("strKeyTaxArray"), QStringList());
        bag2.Add(QStringLiteral("strKeyTSTNum"), tstNumber);
        bag2.Add(QStringLiteral("strKeyFareCalc"), form.boxText(FareBox::FareCalc));
        const QString reply2 = send(bag2);
        if (!accepted(reply2))
            return false;

        // A listed segment whose data does not reach the host keeps what the host priced: the agent must know which.
        auto segmentName = [&](int s) {
            const QString from = s == 1 ? fare.strOrigin : segmentEntry(fare.astrDestination, s - 1);
            return from + QLatin1Char('-') + segmentEntry(fare.astrDestination, s) + QLatin1Char(' ') +
                   segmentEntry(fare.astrAirline, s) + QLatin1Char(' ') + segmentEntry(fare.astrFlight, s);
        };
        auto tellNotUpdated = [&](const QStringList &segments) {
            if (segments.isEmpty())
                return;
            services.presenter().showMessageBox(
                CommonConstants::strTitle,
                QStringLiteral("The stored fare was updated, but these segments were not found among its flight "
                               "lines; their fare basis, ticket designator, baggage allowance and dates were not "
                               "updated:") +
                    CommonConstants::strCRLF + segments.join(CommonConstants::strCRLF));
        };

        const ResultBag flightBag = tstParser.ReadFlights(ResultBag(), reply2);
        const ResultItem *flights = flightBag.Item(QStringLiteral("strKeyFlightArray()"));
        if (!flights) {
            QStringList listed;
            for (int k = 1; k <= int(fare.colSegments.size()); ++k)
                listed.append(segmentName(fare.segmentOfRow(k)));
            tellNotUpdated(listed);
            return true;
        }

        // Command 3: the segment data, one item per segment-list row that finds its flight line. The cursor only
        // moves forward: a line serves one segment, and once a segment finds none, no later row is matched.
        QString lineList, fareBasisList, baggageList, nvbList, nvaList;
        QStringList notUpdated;
        int j = 1;
        const int upper = flights->UpperBound();
        const int rows = int(fare.colSegments.size());
        for (int k = 1; k <= rows; ++k) {
            const int s = fare.segmentOfRow(k);
            const QString airline = segmentEntry(fare.astrAirline, s);
            const QString flight = segmentEntry(fare.astrFlight, s);
            bool found = false;
            while (j <= upper && !found) {
                const QString t = flights->Element(j);
                const QString number = t.size() > 4 ? t.right(4) : t;
                found = t.left(2) == airline && FlightNumbersAgree(flight, number);
                ++j;
            }
            if (!found) {
                notUpdated.append(segmentName(s));
                continue;
            }
            const int m = j - 1;
            lineList += QString::number(m) +
                        (s > 1 && segmentEntry(fare.ablnTransfer, s - 1) ? QStringLiteral("X") : QString()) +
                        QLatin1Char(',');
            const QString ticketDesignator = segmentEntry(fare.astrTktDes, s);
            fareBasisList += segmentEntry(fare.astrFareBasis, s) +
                             (ticketDesignator.isEmpty() ? QString() : QStringLiteral("  ") + ticketDesignator) +
                             QLatin1Char(',');
            const QString baggage = segmentEntry(fare.astrBG, s);
            baggageList += baggage + (ReadsAsNumber(baggage) ? QStringLiteral("K") : QString()) + QLatin1Char(',');
            nvbList += segmentEntry(fare.astrNVB, s) + QLatin1Char(',');
            nvaList += segmentEntry(fare.astrNVA, s) + QLatin1Char(',');
        }

        ResultBag bag3;
        bag3.Add(QStringLiteral("strKeyTaxArray"), QStringList());
        bag3.Add(QStringLiteral("strKeyTSTNum"), tstNumber);
        bag3.Add(QStringLiteral("strKeyLineNr"), lineList);
        bag3.Add(QStringLiteral("strKeyFareBasis"), fareBasisList);
        bag3.Add(QStringLiteral("strKeyBG"), baggageList);
        bag3.Add(QStringLiteral("strKeyNVB"), nvbList);
        bag3.Add(QStringLiteral("strKeyNVA"), nvaList);
        const QString reply3 = send(bag3);
        if (!accepted(reply3))
            return false;

        tellNotUpdated(notUpdated);
        return true;
    });
}

} // namespace TTIUpdate

bool Common::SendTTICommand(const FareUpdateView &form) {
    return TTIUpdate::Send(*this, form, {});
}
