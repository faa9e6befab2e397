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

// The host's error display: the echo, a blank line and the host's words, which may run to any number of lines with
// blank lines between them; no line is a table heading, so a list of fares or a fare quote is never taken for one.
// Returns the first MaxErrorLines lines of words, each trimmed and bounded as outside words are, joined with CR, the
// line break of the tool's messages, so the agent reads them as the host laid them out; when more lines follow, or
// the display goes on on a page the link could not collect, a last line says that the words were cut.
constexpr qsizetype MaxErrorLines = 3;
std::optional<QString> errorDisplayWords(const QStringList &lines) {
    if (lines.size() < 3 || !lines.at(1).trimmed().isEmpty())
        return std::nullopt;
    QStringList text;
    qsizetype wordLines = 0;
    bool morePages = false;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        // Control characters count as the blanks they are shown as.
        const QString line = OutsideWords::shown(lines.at(i)).trimmed();
        const QString heading = words(line);
        if (heading == DisplayText::PriceLineHeadingWords || heading == DisplayText::FareQuoteHeadingWords)
            return std::nullopt;
        if (line == DisplayText::MorePagesMark && i == lines.size() - 1) {
            morePages = true;
        } else if (!line.isEmpty()) {
            if (++wordLines <= MaxErrorLines)
                text.append(line);
        }
    }
    if (text.isEmpty())
        return std::nullopt;
    if (wordLines > MaxErrorLines || morePages)
        text.append(OutsideWords::cutLinesMark(morePages ? -1 : wordLines));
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
