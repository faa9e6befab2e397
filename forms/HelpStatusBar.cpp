/*
 * Draws the status message word-wrapped over several lines and works out how high the bar must be
 * for that. Painting and measuring share messageRect and the same text flags, so a height from
 * heightToShow fits what paintEvent draws.
 */
#include "forms/HelpStatusBar.h"

#include <QPainter>

namespace {
constexpr int kLeftMargin = 6;
constexpr int kRightMargin = 12;
// Blank pixels above and below a text of more than one line.
constexpr int kVerticalMargin = 3;
constexpr int kTextFlags = Qt::AlignLeading | Qt::AlignVCenter | Qt::TextWordWrap;
} // namespace

HelpStatusBar::HelpStatusBar(QWidget *parent) : QStatusBar(parent) {}

// With a bar 600 wide and one child 200 wide, right is 600 - 12 = 588, then 588 - 206 = 382, which
// leaves 376 pixels from the left margin. A bar too narrow gives width 0.
QRect HelpStatusBar::messageRect(int barWidth) const {
    int right = (barWidth > 0 ? barWidth : width()) - kRightMargin;
    // Widgets that stay in the bar beside the message (permanent ones) take their room at the right.
    for (const QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // isVisibleTo also counts a child whose bar is not on screen yet, so a form can measure
        // before it is shown.
        if (child->isVisibleTo(this))
            right -= child->sizeHint().width() + kLeftMargin;
    }
    return QRect(kLeftMargin, 0, qMax(0, right - kLeftMargin), height());
}

int HelpStatusBar::textHeight(const QString &text, int barWidth) const {
    // The height is practically unlimited, so only the width decides where lines break.
    const QRect area(0, 0, messageRect(barWidth).width(), QWIDGETSIZE_MAX);
    return fontMetrics().boundingRect(area, kTextFlags, text).height();
}

int HelpStatusBar::heightToShow(const QStringList &texts, int barWidth, int designedHeight) const {
    int needed = designedHeight;
    for (const QString &text : texts)
        needed = qMax(needed, textHeight(text, barWidth) + 2 * kVerticalMargin);
    return needed;
}

void HelpStatusBar::paintEvent(QPaintEvent *event) {
    const QString message = currentMessage();
    if (message.isEmpty()) {
        QStatusBar::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().windowText().color());
    painter.drawText(messageRect(), kTextFlags, message);
}
