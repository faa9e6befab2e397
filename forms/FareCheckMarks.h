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
// red text and a tool tip with the findings, so do the segment list's rows of a date finding; a second area of the
// status bar, beside the field help texts and hidden while there is nothing to report, shows the count and the
// first finding and asks for the list on a click or its access key (Alt+K).
class FareCheckMarks : public QObject {
    Q_OBJECT
public:
    // boxOf gives the form's box for a fare box; rowOf the list row (from 1) of a segment, 0 for none.
    FareCheckMarks(QStatusBar *bar, QListWidget *list, std::function<QLineEdit *(FareBox)> boxOf,
                   std::function<int(int)> rowOf, QObject *parent = nullptr);

    // Marks what the findings concern; editedSegment is the segment the NVB/NVA boxes show (0 for none).
    void show(const QList<FareCheck::Finding> &findings, int editedSegment);

    const QList<FareCheck::Finding> &findings() const { return m_findings; }
    // The findings, one a line.
    QString listText() const;
    QToolButton *statusArea() const { return m_area; }

    // The colour of a marked text.
    static QColor markColour();

signals:
    // The agent asked to see the findings.
    void listRequested();

private:
    void markBox(QLineEdit *box, const QStringList &texts);

    QListWidget *m_list;
    std::function<QLineEdit *(FareBox)> m_boxOf;
    std::function<int(int)> m_rowOf;
    QToolButton *m_area;
    QList<FareCheck::Finding> m_findings;
    // Each marked box's own text colour, given back when its mark goes.
    QHash<QLineEdit *, QColor> m_ownColours;
};
