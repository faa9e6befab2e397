/*
 * Turns the fuzzer's raw bytes into texts, gives bags a form that can be compared, and ends the
 * run when a property breaks. The functions share no state, so a target may call them in any
 * order.
 */
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <variant>

namespace Fuzz {

QString utf8(const uint8_t *data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

QString utf16(const uint8_t *data, size_t size) {
    QString text;
    text.reserve(qsizetype(size / 2));
    // Code units are built low byte first, so 41 00 gives "A"; an odd last byte is dropped.
    for (size_t i = 0; i + 1 < size; i += 2)
        text.append(QChar(char16_t(data[i] | (data[i + 1] << 8))));
    return text;
}

QStringList fields(const QString &text, int count) {
    QStringList parts = text.split(QChar(0x1F));
    // Only pads: fields beyond the count stay in the list.
    while (parts.size() < count)
        parts.append(QString());
    return parts;
}

void fail(const char *file, int line, const QString &what) {
    std::fprintf(stderr, "\n*** property broken at %s:%d: %s\n", file, line, qUtf8Printable(what));
    // abort() need not flush streams, so the reason is written out first.
    std::fflush(stderr);
    std::abort();
}

QString dump(const ResultBag &bag) {
    QString out;
    for (const QString &key : bag.Keys()) {
        out += key + QLatin1Char('=');
        const ResultItem::Variant &value = bag.Item(key)->Value();
        if (const auto *text = std::get_if<QString>(&value))
            out += QLatin1Char('"') + *text + QLatin1Char('"');
        else if (const auto *number = std::get_if<qint16>(&value))
            out += QString::number(*number);
        else if (const auto *flag = std::get_if<bool>(&value))
            out += *flag ? QStringLiteral("True") : QStringLiteral("False");
        else
            out += QLatin1Char('[') + std::get<QStringList>(value).join(QStringLiteral("|")) + QLatin1Char(']');
        out += QLatin1Char('\n');
    }
    return out;
}

QString withCrLfAndTrailingBlanks(const QString &display) {
    QStringList lines = display.split(QLatin1Char('\n'));
    // The last piece has no line feed after it and stays as it is: "A\nB" becomes "A  \r\nB".
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        lines[i] += QStringLiteral("  \r");
    return lines.join(QLatin1Char('\n'));
}

} // namespace Fuzz
