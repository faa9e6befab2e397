#include "forms/FareCheckMarks.h"

#include "hostlib/OutsideWords.h"

#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QToolButton>

#include <array>

namespace {
// The boxes a finding can concern.
constexpr std::array<FareBox, 7> kCheckedBoxes = {FareBox::Fare, FareBox::Equiv,     FareBox::Taxes, FareBox::FareCalc,
                                                  FareBox::NVB,  FareBox::FareBasis, FareBox::NVA};

// The area's text before its access key, and the most characters of a reason shown.
const QString kAreaLabel = QStringLiteral("Fare check");
constexpr qsizetype kMaxReasonChars = 80;
// The widest text the area shows whole; a longer one is cut with an ellipsis and shown whole in the tool tip.
const QString kWidestText = QStringLiteral("Fare check: not read (a side trip it cannot close)");

// The area keeps one width whatever it says, so that the help texts beside it, fitted to the bar once when the form
// is built, always keep the room they were fitted to.
class StandingArea : public QToolButton {
public:
    explicit StandingArea(QWidget *parent) : QToolButton(parent) {}
    void fixWidth(int width) {
        m_width = width;
        setFixedWidth(width);
    }
    QSize sizeHint() const override { return {m_width, QToolButton::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    int m_width = 0;
};
} // namespace

FareCheckMarks::FareCheckMarks(QStatusBar *bar, QListWidget *list, std::function<QLineEdit *(FareBox)> boxOf,
                               std::function<int(int)> rowOf, QObject *parent)
    : QObject(parent), m_list(list), m_boxOf(std::move(boxOf)), m_rowOf(std::move(rowOf)) {
    auto *area = new StandingArea(bar);
    m_area = area;
    m_area->setObjectName(QStringLiteral("staFareCheck"));
    m_area->setAutoRaise(true);
    m_area->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_area->setFocusPolicy(Qt::NoFocus); // keeps the form's Tab order as it is
    m_area->setAccessibleName(kAreaLabel);
    m_area->setText(kWidestText);
    area->fixWidth(m_area->QToolButton::sizeHint().width());
    m_plainText = m_area->palette().color(QPalette::ButtonText);
    bar->addPermanentWidget(m_area);
    connect(m_area, &QToolButton::clicked, this, &FareCheckMarks::listRequested);
    // Until the form has its values, nothing has been read.
    showStanding({});
}

QColor FareCheckMarks::markColour() {
    return QColor(0xC0, 0x00, 0x00);
}

void FareCheckMarks::show(const FareCheck::Result &result, int editedSegment) {
    const QList<FareCheck::Finding> &findings = result.findings;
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

    showStanding(result);
}

void FareCheckMarks::showStanding(const FareCheck::Result &result) {
    QString text;
    QString tip;
    if (!result.findings.isEmpty()) {
        const qsizetype count = result.findings.size();
        text = count == 1 ? QStringLiteral("1 finding") : QStringLiteral("%1 findings").arg(count);
        tip = result.findings.first().text;
        m_standing.clear();
    } else if (result.reading == FareCheck::Reading::Full) {
        text = QStringLiteral("adds up");
        m_standing = QStringLiteral("Every amount of the fare calculation was read, and the fare adds up.");
        tip = m_standing;
    } else {
        // The reason names what stopped the reading; it may quote the line, so it is shown bounded.
        const QString why = OutsideWords::shown(result.why.simplified(), kMaxReasonChars);
        text = why.isEmpty() ? QStringLiteral("not read") : QStringLiteral("not read (%1)").arg(why);
        const QString reason = why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why);
        m_standing = result.reading == FareCheck::Reading::Partial
                         ? QStringLiteral("The fare calculation was read only in part%1, so its fare components "
                                          "are not added up to its total.")
                               .arg(reason)
                         : QStringLiteral("The fare calculation was not read%1, so its amounts are not checked "
                                          "against the fare.")
                               .arg(reason);
        tip = m_standing;
    }

    // Cut at the area's fixed width, which holds the widest text whole; the access key K (free on the form) stays
    // in the part that is always shown.
    const QString whole = kAreaLabel + QStringLiteral(": ") + text;
    const QFontMetrics metrics = m_area->fontMetrics();
    QString shown = metrics.elidedText(whole, Qt::ElideRight, metrics.horizontalAdvance(kWidestText));
    m_area->setToolTip(shown == whole ? tip : whole + QLatin1Char('\n') + tip);
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (shown.startsWith(kAreaLabel))
        shown.insert(kAreaLabel.size() - 1, QLatin1Char('&'));
    m_area->setText(shown);

    QPalette palette = m_area->palette();
    palette.setColor(QPalette::ButtonText, result.findings.isEmpty() ? m_plainText : markColour());
    m_area->setPalette(palette);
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
    if (m_findings.isEmpty())
        return m_standing;
    QStringList lines;
    for (const FareCheck::Finding &finding : m_findings)
        lines.append(finding.text);
    return lines.join(QLatin1Char('\n'));
}
