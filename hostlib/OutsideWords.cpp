/*
 * Makes text from outside fit to show: shown cuts it to a length, turns layout characters into
 * blanks and adds the mark from cutMark. The other functions serve callers that lay out text
 * themselves.
 */
#include "hostlib/OutsideWords.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcOutside, "tarifix.outside", QtInfoMsg)

namespace OutsideWords {

bool isShownAsBlank(QChar c) {
    switch (c.category()) {
    case QChar::Other_Control:       // CR, LF, tab, escape, ...
    case QChar::Other_Format:        // direction overrides, zero-width characters
    case QChar::Separator_Line:      // U+2028
    case QChar::Separator_Paragraph: // U+2029
        return true;
    default:
        return false;
    }
}

QString cutMark(qsizetype totalChars) {
    return QStringLiteral(" ... [cut: %1 characters in all]").arg(totalChars);
}

QString cutLinesMark(qsizetype totalLines) {
    return totalLines < 0 ? QStringLiteral("... [cut: more lines follow]")
                          : QStringLiteral("... [cut: %1 lines in all]").arg(totalLines);
}

QString shown(const QString &text, qsizetype maxChars) {
    qsizetype keep = text.size();
    if (keep > maxChars) {
        keep = qMax<qsizetype>(0, maxChars);
        // If the 300th character is the first half of a surrogate pair, 299 are kept.
        if (keep > 0 && text.at(keep - 1).isHighSurrogate())
            --keep;
        qCDebug(lcOutside).noquote() << "cut to" << keep << "characters:" << text;
    }
    QString result = text.left(keep);
    for (QChar &c : result) {
        if (isShownAsBlank(c))
            c = QLatin1Char(' ');
    }
    // The mark comes on top of maxChars and gives the uncut length: 350 characters become 300 and
    // a mark naming 350.
    if (keep < text.size())
        result += cutMark(text.size());
    return result;
}

} // namespace OutsideWords
