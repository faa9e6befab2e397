#pragma once

#include "fare/FareCheck.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <functional>

class QLineEdit;
class QListWidget;
class QStatusBar;
class QToolButton;

// Shows the fare check's findings on the fare update form without moving any control: the boxes concerned get a
// red text and a tool tip with the findings, so do the segment list's rows of a date finding. A second area of the
// status bar, beside the field help texts and of a fixed width, always says where the check stands: "adds up"
// when the whole fare calculation was read and agrees, the count of findings (in red, the first as tool tip) when
// there are any, and "not read" with the reason when the line was not read in full, so that a fare the check could
// not read never looks like one that adds up. A click on it or its access key (Alt+K) shows the list.
class FareCheckMarks : public QObject {
    Q_OBJECT
public:
    // boxOf gives the form's box for a fare box; rowOf the list row (from 1) of a segment, 0 for none.
    FareCheckMarks(QStatusBar *bar, QListWidget *list, std::function<QLineEdit *(FareBox)> boxOf,
                   std::function<int(int)> rowOf, QObject *parent = nullptr);

    // Marks what the findings concern and says how the check stands; editedSegment is the segment the NVB/NVA
    // boxes show (0 for none).
    void show(const FareCheck::Result &result, int editedSegment);

    const QList<FareCheck::Finding> &findings() const { return m_findings; }
    // The findings, one a line; without findings, the sentence that says how the check stands.
    QString listText() const;
    QToolButton *statusArea() const { return m_area; }

    // The colour of a marked text.
    static QColor markColour();

signals:
    // The agent asked to see the findings.
    void listRequested();

private:
    void markBox(QLineEdit *box, const QStringList &texts);
    void showStanding(const FareCheck::Result &result);

    QListWidget *m_list;
    std::function<QLineEdit *(FareBox)> m_boxOf;
    std::function<int(int)> m_rowOf;
    QToolButton *m_area;
    QList<FareCheck::Finding> m_findings;
    // The area's own text colour, for everything but findings.
    QColor m_plainText;
    // Where the check stands, in a sentence: the list's text when there are no findings.
    QString m_standing;
    // Each marked box's own text colour, given back when its mark goes.
    QHash<QLineEdit *, QColor> m_ownColours;
};
