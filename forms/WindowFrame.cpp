/*
 * Prefers the margins reported by a visible native window and otherwise builds them from style
 * metrics.
 */
#include "forms/WindowFrame.h"

#include <QStyle>
#include <QWidget>
#include <QWindow>

namespace WindowFrame {
QMargins margins(const QWidget *window) {
    if (const QWindow *handle = window->windowHandle(); handle && handle->isVisible()) {
        const QMargins real = handle->frameMargins();
        // All-zero margins count as not yet framed.
        if (!real.isNull())
            return real;
    }
    const QStyle *style = window->style();
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    // A title of 24 and a border of 4 give a top of 28.
    return QMargins(border, title + border, border, border);
}
} // namespace WindowFrame
