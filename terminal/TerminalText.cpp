#include "terminal/TerminalText.h"

namespace TerminalText {

QString bounded(const QString &text, int maxLength) {
    QString shown = text.left(maxLength);
    for (QChar &c : shown) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph || c.isSurrogate())
            c = QLatin1Char('.');
    }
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
