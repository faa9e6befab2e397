#pragma once

#include <QString>

// Texts, colours and character sets shared by the script's modules and forms.
namespace CommonConstants {
inline const QString strTitle = QStringLiteral("Tarifix");
inline const QString strGeneralError = QStringLiteral("A general error has occurred.");
inline const QString strScriptWillTerminate = QStringLiteral("The script will terminate.");
inline const QString strWrongCommand = QStringLiteral("This script must be preceded by a FXP, FXX or FQQ command!");
inline const QString strNoFQQDisplay = QStringLiteral("No FQQ display found!");
// A fare chosen by price line is stored for that price line's passengers and segments; these say why it cannot be.
inline const QString strNoPriceLinePassengers =
    QStringLiteral("The fare quote does not name the passengers of its price line, so its fare cannot be stored for "
                   "them.");
inline const QString strPriceLineSegmentsNotBooked =
    QStringLiteral("The booking does not hold every segment of the price line's fare quote, so its fare cannot be "
                   "stored for them.");
inline const QString strFormErrorTitle = QStringLiteral("Tarifix form error");
inline const QString strNotEnteredCorrectly = QStringLiteral(": not entered correctly.");
inline const QString strCR = QStringLiteral("\r");
inline const QString strCRLF = QStringLiteral("\r\n");

// Colours as the decimal text of a Windows colour value (0x00BBGGRR); see colourValue().
inline const QString strColourLightYellow = QStringLiteral("8454143"); // 0x80FFFF: red 255, green 255, blue 128
inline const QString strColourWhite = QStringLiteral("16777215");      // 0xFFFFFF
inline const QString strColourLightGrey = QStringLiteral("12632256");  // 0xC0C0C0

// Character sets of the checks and keystroke filters.
inline const QString strDigits = QStringLiteral("0123456789");
inline const QString strAmount = QStringLiteral("0123456789.");
inline const QString strRelation = QStringLiteral("0123456789,-");
inline const QString strFareIdentifier = QStringLiteral("FIU");
inline const QString strLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
inline const QString strLettersDigits = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
inline const QString strLettersDigitsPoint = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.");
inline const QString strTaxChars = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789./");
} // namespace CommonConstants
