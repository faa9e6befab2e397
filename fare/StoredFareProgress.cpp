/*
 * Keeps one flag per part of a single stored fare, set as the host accepts commands, and turns the
 * flags into sentence text for the agent.
 */
#include "fare/StoredFareProgress.h"

#include <QStringList>

namespace {
// Indexed like m_held, so the order must follow Part.
const std::array<QString, 3> kPartNames = {QStringLiteral("the fare"), QStringLiteral("the fare calculation"),
                                           QStringLiteral("the segment data")};
} // namespace

void StoredFareProgress::accepted(Part part, const QString &number) {
    if (number != m_number) {
        m_number = number;
        m_held = {};
    }
    // Part counts from 1, so SegmentData (3) sets index 2.
    m_held.at(std::size_t(part) - 1) = true;
}

bool StoredFareProgress::holds(Part part) const {
    return m_held.at(std::size_t(part) - 1);
}

bool StoredFareProgress::incomplete() const {
    // Without a number all flags are false, yet nothing was begun, so that is not incomplete.
    return !m_number.isEmpty() && !(m_held[0] && m_held[1] && m_held[2]);
}

QString StoredFareProgress::partsText(bool held) const {
    QStringList names;
    for (std::size_t i = 0; i < m_held.size(); ++i) {
        if (m_held[i] == held)
            names.append(kPartNames[i]);
    }
    // None gives an empty string, one gives the bare name.
    if (names.size() < 2)
        return names.join(QString());
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString StoredFareProgress::heldText() const {
    return partsText(true);
}

QString StoredFareProgress::lackingText() const {
    return partsText(false);
}

QString StoredFareProgress::incompleteText() const {
    if (!incomplete())
        return QString();
    return QStringLiteral("Stored fare %1 is incomplete: it lacks %2.").arg(m_number, lackingText());
}
