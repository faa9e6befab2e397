/*
 * Keeps the pairs in a plain list and scans it from the front for a key, comparing
 * case-sensitively. Add relies on that scan to keep keys unique, so the first match is the only
 * one.
 */
#include "hostlib/ResultBag.h"

void ResultBag::Add(const QString &key, const ResultItem &value) {
    for (auto &entry : m_items) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    m_items.append({key, value});
}

const ResultItem *ResultBag::Item(const QString &key) const {
    for (const auto &entry : m_items) {
        if (entry.first == key)
            return &entry.second;
    }
    return nullptr;
}

QStringList ResultBag::Keys() const {
    QStringList keys;
    keys.reserve(m_items.size());
    for (const auto &entry : m_items)
        keys.append(entry.first);
    return keys;
}
