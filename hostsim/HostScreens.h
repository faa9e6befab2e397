#pragma once

#include "hostsim/Scenario.h"

#include <QList>
#include <QString>
#include <optional>

// The screens of the simulated host, in the layouts of docs/host-displays.md.
namespace HostScreens {

// The first line of an answer: the command as the host echoes it, cut to the width of a line and without
// trailing blanks, so that even an over-long command gives a readable display.
QString echo(const QString &command);

// The echo, a blank line and the host's words: one line, or the lines of a longer text.
QString errorDisplay(const QString &command, const QString &text);
QString errorDisplay(const QString &command, const QStringList &lines);

// The fare quote of one price line (also the answer to a pricing that finds one fare).
QString fareQuote(const QString &command, int priceLineNumber, const PriceLine &line, const QList<int> &passengers);

// The numbered price lines of a pricing that finds several fares.
struct ListedLine {
    const PriceLine *line = nullptr;
    QList<int> passengers;
};
QString priceLineList(const QString &command, const QList<ListedLine> &lines);

// The booking display, read through the terminal link.
QString booking(const Scenario &scenario);

// Passenger numbers as a relation: 1,2,3 gives "1-3", 1,3 gives "1,3".
QString relation(QList<int> numbers);

// The numbers of a relation as a command gives it: "3", "3-5", "3,5", "2-3,6" (numbers of one to three digits, from
// 1, ranges ascending). Nothing when the text is not one; the empty text gives no numbers.
std::optional<QList<int>> relationNumbers(const QString &text);

} // namespace HostScreens
