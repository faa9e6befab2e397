/*
 * Turns bag items into plain values, cuts text into pieces and decides whether a form is blocked.
 * Both conversions visit the item's variant and choose a branch by the type it holds. Their
 * std::invalid_argument is not a ScriptError, so a handler for ScriptError alone lets it through.
 */
#include "hostlib/ScriptFunctions.h"

#include "hostlib/HostTerminal.h"
#include "hostlib/ResultItem.h"

#include <stdexcept>

namespace ScriptFunctions {

namespace {
bool textToBoolean(const QString &text) {
    const QString t = text.trimmed().toUpper();
    if (t == QLatin1String("TRUE") || t == QLatin1String("T") || t == QLatin1String("YES") || t == QLatin1String("Y"))
        return true;
    // Text that is neither a listed word nor a number gives false instead of failing: " yes " is
    // true after trimming, "0.0", "NO" and empty text are false.
    bool isNumber = false;
    const double number = t.toDouble(&isNumber);
    return isNumber && number != 0.0;
}
} // namespace

bool ToBoolean(const ResultItem *item) {
    if (!item)
        throw std::invalid_argument("no such item");
    return std::visit(
        [](const auto &value) -> bool {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>)
                return value;
            else if constexpr (std::is_same_v<T, qint16>)
                return value != 0;
            else if constexpr (std::is_same_v<T, QString>)
                return textToBoolean(value);
            else
                throw std::invalid_argument("a list has no Boolean value");
        },
        item->Value());
}

QString ToString(const ResultItem *item) {
    if (!item)
        throw std::invalid_argument("no such item");
    return std::visit(
        [](const auto &value) -> QString {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>)
                return value ? QStringLiteral("True") : QStringLiteral("False");
            else if constexpr (std::is_same_v<T, qint16>)
                return QString::number(value);
            else if constexpr (std::is_same_v<T, QString>)
                return value;
            else
                throw std::invalid_argument("a list has no text value");
        },
        item->Value());
}

QString GetField(const QString &text, qint16 n, QChar delimiter) {
    if (n < 1)
        return {};
    const QStringList pieces = text.split(delimiter);
    // "A/B" cut at '/' gives two pieces: n = 2 reads index 1, "B", and n = 3 gives empty text.
    return n <= pieces.size() ? pieces.at(n - 1) : QString();
}

bool CheckFormLoad(const QString &formName, const HostTerminal *terminal) {
    // A form of the script is only useful while the terminal that started it is still there: without a link
    // nothing the agent enters could ever reach the host. An unnamed form is a programming fault.
    if (formName.isEmpty())
        return true;
    // The null test must come first, because IsOpen() is called through the pointer.
    return terminal == nullptr || !terminal->IsOpen();
}

} // namespace ScriptFunctions
