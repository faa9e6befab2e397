#pragma once

#include "hostlib/ResultItem.h"

#include <QList>
#include <QString>
#include <utility>

// The library's key/value container. Keys keep the order in which they were first added, so a caller (and a
// test) can see what was stored in which order. Adding a key again replaces its value in place.
class ResultBag {
public:
    void Add(const QString &key, const ResultItem &value);
    // The item stored under key, or nullptr when there is none. The pointer lives as long as the bag is unchanged.
    const ResultItem *Item(const QString &key) const;

    QStringList Keys() const;
    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.isEmpty(); }

private:
    QList<std::pair<QString, ResultItem>> m_items;
};
