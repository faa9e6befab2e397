/*
 * Builds a 9-point fixed-pitch font from Courier New, with Liberation Mono where that face is
 * missing.
 */
#include "forms/DisplayFont.h"

#include <QStringList>

QFont displayFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(9);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}
