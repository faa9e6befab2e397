#pragma once

#include <QString>

class QMessageBox;

// A window manager's title bar cuts a title that is wider than the window leaves room for ("Tarifix… m error").
namespace TitleWidth {

// The width a window needs for its title bar to show title whole: the title in the bold face that title bars use,
// with room for the bar's icon and buttons beside it.
int needed(const QString &title);

// Makes the message box at least needed(its title) wide. A message box fixes its own size from its layout when it is
// shown, so a row of that width in the layout holds it.
void keepWhole(QMessageBox &box);

} // namespace TitleWidth
