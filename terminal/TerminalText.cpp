/*
 * Makes foreign text fit for one terminal line.
 */
#include "terminal/TerminalText.h"

#include "hostlib/OutsideWords.h"

namespace TerminalText {

QString bounded(const QString &text, int maxLength) {
    QString shown = text.left(maxLength);
    for (QChar &c : shown) {
        if (OutsideWords::isShownAsBlank(c) || c.isSurrogate())
            c = QLatin1Char('.');
    }
    // With the limit 120, a text of 130 characters keeps 120 and gains "... (130 characters)", so
    // the result may exceed maxLength.
    if (text.size() > maxLength)
        shown += QStringLiteral("... (%1 characters)").arg(text.size());
    return shown;
}

QString firstLine(const QString &display, int maxLength) {
    QString line = display.section(QLatin1Char('\n'), 0, 0);
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return bounded(line, maxLength);
}

} // namespace TerminalText
