/*
 * Gives checked access to a list's elements and builds lists whose values start at index 1.
 */
#include "hostlib/ResultItem.h"

#include <stdexcept>

QString ResultItem::Element(int index) const {
    const QStringList &list = List();
    if (index < 0 || index >= list.size())
        throw std::out_of_range("list element outside its bounds");
    return list.at(index);
}

QStringList ResultItem::ListFrom(const QStringList &valuesFromOne) {
    if (valuesFromOne.isEmpty())
        return {};
    // Values A and B become "", A, B, so UpperBound() is 2.
    QStringList list{QString()};
    list += valuesFromOne;
    return list;
}
