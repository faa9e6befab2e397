#include "forms/TitleWidth.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include <algorithm>

namespace {
// Title bars draw their text bold, and not smaller than this; the desktop's own face is unknown to the tool, so the
// measure errs on the wide side.
constexpr qreal kTitlePointSize = 10.0;
// The bar's icon and its buttons (close, and the ones a desktop adds), each about a line and a half wide, and the
// margins between them, in lines of the title face.
constexpr qreal kBarItemsInLines = 9.0;
} // namespace

namespace TitleWidth {

int needed(const QString &title) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    if (font.pointSizeF() < kTitlePointSize)
        font.setPointSizeF(kTitlePointSize);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(title) + int(kBarItemsInLines * metrics.height());
}

void keepWhole(QMessageBox &box) {
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    grid->addItem(new QSpacerItem(needed(box.windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
}

} // namespace TitleWidth
