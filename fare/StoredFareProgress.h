#pragma once

#include <QString>

#include <array>

// What this run has written to the stored fare it made: its number and which of its three parts the host holds.
// A stored fare whose fare level was stored while a later command was refused stands half-written on the host: the
// agent is told what it lacks, the next OK completes that same stored fare, and leaving the form first asks.
class StoredFareProgress {
public:
    // The parts of a stored fare, one per update command, in the order the commands write them.
    enum class Part { Fare = 1, FareCalculation = 2, SegmentData = 3 };

    // The host accepted the command that writes `part` of stored fare `number`. A number other than the one held
    // so far is another stored fare: it holds nothing else yet.
    void accepted(Part part, const QString &number);

    // The stored fare this run made; empty until the host accepted its fare level.
    const QString &number() const { return m_number; }
    bool holds(Part part) const;
    // True when this run made a stored fare that does not hold every part.
    bool incomplete() const;

    // The parts held and the parts lacking, as a sentence names them: "the fare and the fare calculation".
    QString heldText() const;
    QString lackingText() const;
    // "Stored fare 1 is incomplete: it lacks the segment data."; empty unless incomplete.
    QString incompleteText() const;

private:
    QString partsText(bool held) const;

    QString m_number;
    std::array<bool, 3> m_held{};
};
