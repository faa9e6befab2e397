#include "hostlib/PricingDisplayParser.h"

#include "hostlib/DisplayText.h"
#include "hostlib/FareQuoteDisplayParser.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/OutsideWords.h"
#include "hostlib/ScriptServices.h"

#include <optional>

namespace {
// A line's words, joined by single blanks: headings are recognised by their words, not by their spacing.
QString words(const QString &line) {
    return line.simplified();
}

bool isPriceLineRow(const QString &line) {
    return line.size() >= 3 && line.at(0).isDigit() && line.at(1).isDigit() && line.at(2) == QLatin1Char(' ');
}

// The host's error display: the echo, a blank line and one to MaxErrorLines lines of text, none of them blank,
// a table heading or the more-pages line. Returns the host's words, each line trimmed and bounded as outside words
// are, joined with CR, the line break of the tool's messages, so the agent reads them as the host laid them out.
constexpr qsizetype MaxErrorLines = 3;
std::optional<QString> errorDisplayWords(const QStringList &lines) {
    if (lines.size() < 3 || lines.size() > 2 + MaxErrorLines || !lines.at(1).trimmed().isEmpty())
        return std::nullopt;
    QStringList text;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        // Control characters count as the blanks they are shown as.
        const QString line = OutsideWords::shown(lines.at(i)).trimmed();
        const QString heading = words(line);
        if (line.isEmpty() || line == DisplayText::MorePagesMark || heading == DisplayText::PriceLineHeadingWords ||
            heading == DisplayText::FareQuoteHeadingWords)
            return std::nullopt;
        text.append(line);
    }
    return text.join(QLatin1Char('\r'));
}
} // namespace

ResultBag PricingDisplayParser::Parse(const QString &display, ResultBag bag) {
    bool error = false;
    bool multiple = false;
    bool single = false;
    QString hostWords;

    if (const auto lines = DisplayText::lines(display)) {
        if (const auto text = errorDisplayWords(*lines)) {
            error = true;
            hostWords = *text;
        } else {
            for (qsizetype i = 0; i < lines->size() && !multiple && !single; ++i) {
                const QString heading = words(lines->at(i));
                if (heading == DisplayText::PriceLineHeadingWords) {
                    for (qsizetype j = i + 1; j < lines->size() && !multiple; ++j)
                        multiple = isPriceLineRow(lines->at(j));
                } else if (heading == DisplayText::FareQuoteHeadingWords) {
                    single = true;
                }
            }
        }
    }

    bag.Add(QStringLiteral("blnKeyErrorDisplay"), error);
    bag.Add(QStringLiteral("blnKeyMultipleFareDisplay"), multiple);
    bag.Add(QStringLiteral("blnKeyDisplay"), single);

    // Record why the pricing cannot go on, so that the agent reads the reason rather than a general error.
    try {
        if (error)
            m_services.RaiseError(LibraryErrors::HostErrorDisplay, LibraryErrors::Title, hostWords);
        if (!multiple && !single)
            m_services.RaiseError(LibraryErrors::BadDisplay, LibraryErrors::Title,
                                  QStringLiteral("The host's answer to the pricing command could not be read."));
    } catch (const ScriptError &) {
        // Parse only records the error; Main raises it.
    }
    return bag;
}

QString PricingDisplayParser::BuildCommand(const ResultBag &bag) {
    return FareQuoteDisplayParser(m_services).BuildCommand(bag);
}
