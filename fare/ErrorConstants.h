/*
 * Gives failures plain qint32 numbers that travel with a raised error. A procedure's code reaches
 * StandardErrorHandler, which records it only while ErrorNumber() is 0, so the innermost failing
 * procedure decides the number. Zero must stay out of this list, because the handler takes it to
 * mean that no error is pending.
 */
#pragma once

#include <QtGlobal>

// Procedure and message codes. A code is shown to the agent and tells where a failure happened.
namespace ErrorConstants {
inline constexpr qint32 errMain = 10;
inline constexpr qint32 errProcessFQQDisplay = 15;
inline constexpr qint32 errNoFQQDisplay = 20;
// Not a procedure code either: a fare chosen by price line whose fare quote does not name its passengers.
inline constexpr qint32 errNoPriceLinePassengers = 25;
inline constexpr qint32 errContainsOnly = 100;
// Equal to errContainsOnly, so 100 stands for either procedure and one switch cannot have a case
// for both.
inline constexpr qint32 errStripInvalidChars = 100;
inline constexpr qint32 errIsValidDate = 105;
inline constexpr qint32 errEnableOK = 110;
inline constexpr qint32 errMarkMandatory = 115;
inline constexpr qint32 errSendTTICommand = 120;
inline constexpr qint32 errSelectPriceLine = 125;
inline constexpr qint32 errExtractFareRecord = 130;
inline constexpr qint32 errFQQFareItemChange = 140;
inline constexpr qint32 errFQQFareItemKeyPress = 145;
// If code guarded with 160 fails inside code guarded with errOKClick, 160 is kept: the outer
// handler finds an error pending and passes it on without recording 225.
inline constexpr qint32 errValidateDate = 160;
inline constexpr qint32 errValidateRelation = 165;
inline constexpr qint32 errValidateTaxes = 170;
inline constexpr qint32 errValidateEquivFare = 175;
inline constexpr qint32 errValidateFare = 180;
inline constexpr qint32 errValidateFareIdentifier = 185;
inline constexpr qint32 errResetClick = 195;
inline constexpr qint32 errTTIFormLoad = 200;
inline constexpr qint32 errSegListClick = 205;
inline constexpr qint32 errLoadSegmentFields = 210;
inline constexpr qint32 errLoadFareFields = 215;
inline constexpr qint32 errFillSegmentList = 220;
inline constexpr qint32 errOKClick = 225;
inline constexpr qint32 errFareIdentifierChange = 235;
inline constexpr qint32 errFareIdentifierKeyPress = 240;
inline constexpr qint32 errFareChange = 245;
inline constexpr qint32 errFareKeyPress = 250;
inline constexpr qint32 errEquivKeyPress = 255;
inline constexpr qint32 errTaxesKeyPress = 260;
inline constexpr qint32 errFareCalcChange = 265;
inline constexpr qint32 errPassRelKeyPress = 270;
inline constexpr qint32 errSegRelKeyPress = 275;
inline constexpr qint32 errNVBKeyPress = 280;
inline constexpr qint32 errNVAKeyPress = 285;
inline constexpr qint32 errBGChange = 290;
inline constexpr qint32 errFareBasisChange = 295;
inline constexpr qint32 errFormatSegmentRow = 300;
inline constexpr qint32 errGetCityCode = 305;
// The highest value here, so a new code above 310 cannot collide with an existing one.
inline constexpr qint32 errApplyClick = 310;
} // namespace ErrorConstants
