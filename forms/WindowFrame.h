#pragma once

#include <QMargins>

class QWidget;

// The frame and title bar that the window system puts around a window.
namespace WindowFrame {
// The real margins once the window system has framed the window; before that (a form is fitted and placed before
// it is first shown), the style's title bar height and frame width as an estimate.
QMargins margins(const QWidget *window);
} // namespace WindowFrame
