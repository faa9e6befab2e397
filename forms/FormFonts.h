#pragma once

#include <QFont>
#include <QString>

// The fonts the tool's windows are drawn in, and the check that a font, as this program resolves it, draws every
// character the tool shows.
namespace FormFonts {

// Every character the tool shows in a box, label, button or message: capital and small letters, digits, the
// blank and / - . , ( ) : & *.
QString shownCharacters();

// What is wrong with the font, as the running program resolves it, for the tool's windows: one entry per fault
// ("X is not a TrueType or OpenType face", "'I' is not in the font", "'I' draws nothing", "the blank has no
// width"); empty when it is a scalable face that draws every shown character.
QStringList faults(const QFont &font);

// The forms' dialog font, 8 points (the size the twips layout was designed for). On Windows the scalable faces
// that followed the old bitmap dialog face ("Microsoft Sans Serif", then "Tahoma", then "Segoe UI", then Arial),
// from the first that the system has and that passes the check above. Elsewhere a face of the same metrics where
// the original one is missing.
QFont dialogFont();

// The fixed-pitch font of the segment list and the segment boxes, 9 points. Full hinting keeps every character
// cell a whole number of pixels wide, so the columns of a list row stand under the labels and boxes on every row.
QFont fixedFont();

// On Windows, where the system's default or message font lacks a shown character, every window of the program
// (messages, questions, help) is drawn in the dialog font, as the forms are. Elsewhere, and where the system's
// fonts draw every shown character, the application keeps the platform's fonts.
void applyToApplication();

} // namespace FormFonts
