#pragma once

#include <QString>
#include <QStringList>
#include <variant>

// One value of a ResultBag: a text, a 16-bit number, a Boolean or a list of texts.
//
// A list keeps its elements at their own index: element 0 is the unused placeholder (empty text) and the values
// stand at 1 to UpperBound(). A list without any element has the upper bound -1. Parsers that deliver per-segment
// values store Booleans in such lists as "TRUE" or "FALSE".
class ResultItem {
public:
    using Variant = std::variant<QString, qint16, bool, QStringList>;

    ResultItem(const QString &text) : m_value(text) {}
    ResultItem(const char *text) : m_value(QString::fromUtf8(text)) {}
    ResultItem(qint16 number) : m_value(number) {}
    ResultItem(bool flag) : m_value(flag) {}
    ResultItem(const QStringList &list) : m_value(list) {}

    const Variant &Value() const { return m_value; }

    bool IsList() const { return std::holds_alternative<QStringList>(m_value); }
    // The list's elements; fails (throws std::bad_variant_access) for a single value.
    const QStringList &List() const { return std::get<QStringList>(m_value); }
    // Upper bound of a list (-1 for a list without elements); fails for a single value.
    int UpperBound() const { return int(List().size()) - 1; }
    // Element i of a list as text; fails when i is outside 0..UpperBound().
    QString Element(int index) const;

    // Builds a list value from values 1..n: element 0 is added as the placeholder. No values give an empty list.
    static QStringList ListFrom(const QStringList &valuesFromOne);

private:
    Variant m_value;
};
