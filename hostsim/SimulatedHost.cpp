/*
 * Answers terminal commands with screens of text built from a scenario. Each command is recorded
 * as typed, upper-cased and routed: a scenario error wins, then the scroll command and the booking
 * display, then the first desk that claims it. A pricing leaves the fares it found in
 * m_lastPricing, and a fare quote picks from them by number, so a quote depends on the last
 * pricing that succeeded or on what the constructor set up. Lines that did not fit on a page wait
 * in m_pendingLines until they are scrolled or another display replaces them.
 */
#include "hostsim/SimulatedHost.h"

#include "hostlib/DisplayText.h"
#include "hostsim/CityDecodeDesk.h"
#include "hostsim/HostScreens.h"
#include "hostsim/StoredFareDesk.h"

#include <QSet>
#include <algorithm>

namespace {

// A desk of the host itself: commands by prefix, answered by a member of SimulatedHost.
class PrefixDesk : public HostDesk {
public:
    PrefixDesk(QStringList prefixes, std::function<QString(const QString &)> answer)
        : m_prefixes(std::move(prefixes)), m_answer(std::move(answer)) {}
    bool handles(const QString &command) const override {
        return std::any_of(m_prefixes.cbegin(), m_prefixes.cend(),
                           [&](const QString &prefix) { return command.startsWith(prefix); });
    }
    QString answer(const QString &command) override { return m_answer(command); }

private:
    QStringList m_prefixes;
    // The functions given here capture the host's this pointer, which holds because the host
    // cannot be copied and owns its desks.
    std::function<QString(const QString &)> m_answer;
};

// Accepts ASCII digits only; empty text is not a number.
bool allDigits(const QString &text) {
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(),
                                          [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

} // namespace

SimulatedHost::SimulatedHost(Scenario scenario) : m_scenario(std::move(scenario)) {
    addDesk(std::make_unique<PrefixDesk>(QStringList{QStringLiteral("FXP"), QStringLiteral("FXX")},
                                         [this](const QString &command) { return pricing(command); }));
    addDesk(std::make_unique<PrefixDesk>(QStringList{QStringLiteral("FQQ")},
                                         [this](const QString &command) { return fareQuote(command); }));
    auto storedFares = std::make_unique<StoredFareDesk>(m_scenario);
    // Taken before the move below, which leaves the local pointer null. The desk itself stays in
    // place on the heap when m_desks grows.
    m_storedFares = storedFares.get();
    addDesk(std::move(storedFares));
    addDesk(std::make_unique<CityDecodeDesk>(m_scenario));

    // The agent has just made the pricing named by the last command; without one, every fare is on the screen.
    const QString last = m_scenario.lastCommand.toUpper();
    // pricing() is called for what it leaves in m_lastPricing; its screen is dropped, and the
    // command is neither recorded nor paged. A command that the scenario answers with an error has
    // priced nothing, so it is not run.
    if (last.startsWith(QLatin1String("FXP")) || last.startsWith(QLatin1String("FXX"))) {
        if (!m_scenario.errors.contains(last))
            pricing(last);
    } else {
        QList<PricedLine> all;
        for (qsizetype i = 0; i < m_scenario.priceLines.size(); ++i)
            all.append({int(i), m_scenario.priceLines.at(i).passengers});
        // Left unset when the scenario has no fares, so that a fare quote answers that there is no
        // pricing.
        if (!all.isEmpty())
            m_lastPricing = all;
    }
}

SimulatedHost::~SimulatedHost() = default;

void SimulatedHost::addDesk(std::unique_ptr<HostDesk> desk) {
    m_desks.push_back(std::move(desk));
}

QString SimulatedHost::send(const QString &command) {
    m_received.append(command);
    return route(command.toUpper());
}

// Bypasses route() and paged(), so the display comes whole and the lines waiting to be scrolled
// are left alone.
QString SimulatedHost::bookingDisplay() {
    ++m_bookingReads;
    return HostScreens::booking(m_scenario);
}

QString SimulatedHost::route(const QString &command) {
    const auto error = m_scenario.errors.constFind(command);
    if (error != m_scenario.errors.constEnd())
        return paged(HostScreens::errorDisplay(command, *error));
    // Not passed through paged(), which would clear the very lines that are waiting.
    if (command == DisplayText::MoreCommand)
        return nextPage(command);
    // The agent's own look at the booking: the display the link hands the tool, paged like any other.
    if (command == QLatin1String("RT"))
        return paged(HostScreens::booking(m_scenario));
    for (const auto &desk : m_desks) {
        if (desk->handles(command))
            return paged(desk->answer(command));
    }
    return paged(HostScreens::errorDisplay(command, QStringLiteral("INVALID FORMAT")));
}

QString SimulatedHost::pricing(const QString &command) {
    const auto error = [&](const QString &text) { return HostScreens::errorDisplay(command, text); };
    const QString options = command.mid(3);
    if (!options.isEmpty() && !options.startsWith(QLatin1Char('/')))
        return error(QStringLiteral("INVALID FORMAT"));

    const QList<int> bookingSegments = m_scenario.segmentLines();
    // "FXP/S2/P1" leaves the options "/S2/P1", which split into "", "S2" and "P1"; the empty first
    // piece is dropped. Repeated options add up, so /S2/S3 selects both segments.
    QSet<int> segments;
    QSet<int> passengers;
    for (const QString &option : options.split(QLatin1Char('/')).mid(1)) {
        // An option without numbers ("/S") selects nothing: it is refused like a malformed one.
        std::optional<QList<int>> numbers;
        if (option.size() > 1)
            numbers = HostScreens::relationNumbers(option.mid(1));
        if (option.startsWith(QLatin1Char('S'))) {
            if (!numbers)
                return error(QStringLiteral("CHECK SEGMENT NUMBER"));
            for (const int n : *numbers) {
                if (!bookingSegments.contains(n))
                    return error(QStringLiteral("CHECK SEGMENT NUMBER"));
                segments.insert(n);
            }
        } else if (option.startsWith(QLatin1Char('P'))) {
            if (!numbers)
                return error(QStringLiteral("CHECK PASSENGER NUMBER"));
            for (const int n : *numbers) {
                if (n > m_scenario.passengers.size())
                    return error(QStringLiteral("CHECK PASSENGER NUMBER"));
                passengers.insert(n);
            }
        } else {
            return error(QStringLiteral("INVALID PRICING OPTION"));
        }
    }
    // An empty set means that nothing was selected, which stands for the whole booking.
    if (segments.isEmpty())
        segments = QSet<int>(bookingSegments.cbegin(), bookingSegments.cend());
    if (passengers.isEmpty())
        for (int n = 1; n <= m_scenario.passengers.size(); ++n)
            passengers.insert(n);

    QList<PricedLine> found;
    bool segmentsPriced = false;
    for (qsizetype i = 0; i < m_scenario.priceLines.size(); ++i) {
        const PriceLine &line = m_scenario.priceLines.at(i);
        // The sets must be equal, whatever the order: a fare for segments 2 and 3 is found by
        // /S3/S2 but not by /S2 alone.
        if (QSet<int>(line.segments.cbegin(), line.segments.cend()) != segments)
            continue;
        // Tells the two refusals below apart: no fare for these segments, or fares that are all
        // for other passengers.
        segmentsPriced = true;
        PricedLine priced{int(i), {}};
        for (const int n : line.passengers) {
            if (passengers.contains(n))
                priced.passengers.append(n);
        }
        if (!priced.passengers.isEmpty())
            found.append(priced);
    }
    if (found.isEmpty())
        return error(segmentsPriced ? QStringLiteral("NO FARES FOR SELECTED PASSENGERS")
                                    : QStringLiteral("NO FARES FOR SELECTED SEGMENTS"));

    // Reached only on success, so a refused pricing leaves the earlier fares open to quotes.
    m_lastPricing = found;
    if (found.size() == 1)
        return HostScreens::fareQuote(command, 1, m_scenario.priceLines.at(found.first().index),
                                      found.first().passengers);
    QList<HostScreens::ListedLine> listed;
    for (const PricedLine &priced : std::as_const(found))
        listed.append({&m_scenario.priceLines.at(priced.index), priced.passengers});
    return HostScreens::priceLineList(command, listed);
}

QString SimulatedHost::fareQuote(const QString &command) {
    const QString number = command.mid(3);
    if (!number.isEmpty() && !allDigits(number))
        return HostScreens::errorDisplay(command, QStringLiteral("INVALID FORMAT"));
    if (!m_lastPricing)
        return HostScreens::errorDisplay(command, QStringLiteral("NO PRICING TO DISPLAY"));
    int line = 1;
    if (number.isEmpty()) {
        if (m_lastPricing->size() > 1)
            return HostScreens::errorDisplay(command, QStringLiteral("PRICE LINE NUMBER REQUIRED"));
    } else {
        // More than three digits become 0, which the range check refuses, so a long number never
        // reaches toInt.
        line = number.size() <= 3 ? number.toInt() : 0;
        if (line < 1 || line > m_lastPricing->size())
            return HostScreens::errorDisplay(command, QStringLiteral("PRICE LINE NOT FOUND"));
    }
    const PricedLine &priced = m_lastPricing->at(line - 1);
    return HostScreens::fareQuote(command, line, m_scenario.priceLines.at(priced.index), priced.passengers);
}

QString SimulatedHost::paged(const QString &display) {
    // A new display of any kind discards what was left of the one before.
    m_pendingLines.clear();
    if (m_scenario.pageLines <= 0)
        return display;
    QStringList lines = display.split(QLatin1Char('\n'));
    // The final line break yields an empty last piece, which must not count as a line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() <= m_scenario.pageLines)
        return display;
    // The mark takes one line of the page. With 10 lines to a page, a display of 25 shows 9 and
    // the mark, and 16 wait; the next page shows 9 and the mark again, and the last one shows the
    // remaining 7.
    m_pendingLines = lines.mid(m_scenario.pageLines - 1);
    return lines.mid(0, m_scenario.pageLines - 1).join(QLatin1Char('\n')) + QLatin1Char('\n') +
           DisplayText::MorePagesMark + QLatin1Char('\n');
}

QString SimulatedHost::nextPage(const QString &command) {
    if (m_pendingLines.isEmpty())
        return HostScreens::errorDisplay(command, QStringLiteral("NOTHING TO SCROLL"));
    QStringList page;
    if (m_pendingLines.size() <= m_scenario.pageLines) {
        page = m_pendingLines;
        m_pendingLines.clear();
    } else {
        page = m_pendingLines.mid(0, m_scenario.pageLines - 1);
        m_pendingLines = m_pendingLines.mid(m_scenario.pageLines - 1);
        page.append(DisplayText::MorePagesMark);
    }
    return page.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
