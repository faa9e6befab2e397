#include "forms/FareCheckMarks.h"

#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QToolButton>

#include <array>

namespace {
// The boxes a finding can concern.
constexpr std::array<FareBox, 6> kCheckedBoxes = {FareBox::Fare,     FareBox::Equiv, FareBox::Taxes,
                                                  FareBox::FareCalc, FareBox::NVB,   FareBox::NVA};
} // namespace

FareCheckMarks::FareCheckMarks(QStatusBar *bar, QListWidget *list, std::function<QLineEdit *(FareBox)> boxOf,
                               std::function<int(int)> rowOf, QObject *parent)
    : QObject(parent), m_list(list), m_boxOf(std::move(boxOf)), m_rowOf(std::move(rowOf)) {
    m_area = new QToolButton(bar);
    m_area->setObjectName(QStringLiteral("staFareCheck"));
    m_area->setAutoRaise(true);
    m_area->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_area->setFocusPolicy(Qt::NoFocus); // keeps the form's Tab order as it is
    m_area->setAccessibleName(QStringLiteral("Fare check"));
    QPalette palette = m_area->palette();
    palette.setColor(QPalette::ButtonText, markColour());
    m_area->setPalette(palette);
    bar->addPermanentWidget(m_area);
    m_area->hide();
    connect(m_area, &QToolButton::clicked, this, &FareCheckMarks::listRequested);
}

QColor FareCheckMarks::markColour() {
    return QColor(0xC0, 0x00, 0x00);
}

void FareCheckMarks::show(const QList<FareCheck::Finding> &findings, int editedSegment) {
    m_findings = findings;

    for (const FareBox which : kCheckedBoxes) {
        QStringList texts;
        for (const FareCheck::Finding &finding : findings) {
            if (finding.boxes.contains(which) && (finding.segment == 0 || finding.segment == editedSegment))
                texts.append(finding.text);
        }
        if (QLineEdit *box = m_boxOf(which))
            markBox(box, texts);
    }

    QHash<int, QStringList> rowTexts;
    for (const FareCheck::Finding &finding : findings) {
        if (finding.segment > 0)
            rowTexts[m_rowOf(finding.segment)].append(finding.text);
    }
    for (int row = 1; row <= m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row - 1);
        const QStringList texts = rowTexts.value(row);
        item->setForeground(texts.isEmpty() ? QBrush() : QBrush(markColour()));
        item->setToolTip(texts.join(QLatin1Char('\n')));
    }

    if (findings.isEmpty()) {
        m_area->hide();
        m_area->setText(QString());
        m_area->setToolTip(QString());
        return;
    }
    // The access key K is free on the form.
    m_area->setText(findings.size() == 1 ? QStringLiteral("Fare chec&k: 1 finding")
                                         : QStringLiteral("Fare chec&k: %1 findings").arg(findings.size()));
    m_area->setToolTip(findings.first().text);
    m_area->show();
}

void FareCheckMarks::markBox(QLineEdit *box, const QStringList &texts) {
    // Only the text colour of the enabled box changes: the background is the mandatory marking's.
    QPalette palette = box->palette();
    if (texts.isEmpty()) {
        if (!m_ownColours.contains(box))
            return;
        const QColor own = m_ownColours.take(box);
        palette.setColor(QPalette::Active, QPalette::Text, own);
        palette.setColor(QPalette::Inactive, QPalette::Text, own);
        box->setPalette(palette);
        box->setToolTip(QString());
        return;
    }
    if (!m_ownColours.contains(box))
        m_ownColours.insert(box, palette.color(QPalette::Active, QPalette::Text));
    palette.setColor(QPalette::Active, QPalette::Text, markColour());
    palette.setColor(QPalette::Inactive, QPalette::Text, markColour());
    box->setPalette(palette);
    box->setToolTip(texts.join(QLatin1Char('\n')));
}

QString FareCheckMarks::listText() const {
    QStringList lines;
    for (const FareCheck::Finding &finding : m_findings)
        lines.append(finding.text);
    return lines.join(QLatin1Char('\n'));
}
