/*
 * Converts between twips and pixels with the primary screen's logical DPI, read afresh on each
 * call and taken as 96 without a screen.
 */
#include "forms/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace {
double dpiX() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}
double dpiY() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}
} // namespace

namespace Twips {
int toPixelsX(int twips) {
    return int(std::lround(twips * dpiX() / 1440.0));
}
int toPixelsY(int twips) {
    return int(std::lround(twips * dpiY() / 1440.0));
}
// Rounding makes a round trip inexact: at 96 dpi 100 twips become 7 pixels, which come back as
// 105.
int fromPixelsY(int pixels) {
    return int(std::lround(pixels * 1440.0 / dpiY()));
}
QRect rect(int left, int top, int width, int height) {
    return QRect(toPixelsX(left), toPixelsY(top), toPixelsX(width), toPixelsY(height));
}
// Zero means no screen.
int screenHeight() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? fromPixelsY(screen->availableGeometry().height()) : 0;
}
} // namespace Twips
