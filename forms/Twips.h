#pragma once

#include <QRect>

class QWidget;

// Form geometry is designed in twips (1440 to the inch) and shown at the screen's logical resolution.
namespace Twips {
int toPixelsX(int twips);
int toPixelsY(int twips);
int fromPixelsY(int pixels);
// A control's geometry given in twips.
QRect rect(int left, int top, int width, int height);
// Height of the screen's available area, in twips.
int screenHeight();
} // namespace Twips
