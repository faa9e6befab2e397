// Mandatory-field marking and OK enabling of the fare update form: light yellow while a mandatory box is empty,
// and OK only when the stored segment data, the boxes of the segment being edited and the three fare boxes are present.

#include "fare/Common.h"
#include "fare/CommonConstants.h"
#include "fare/ErrorConstants.h"

#include <stdexcept>

namespace {

quint32 colour(const QString &decimal) {
    bool ok = false;
    const quint32 value = decimal.toUInt(&ok);
    if (!ok)
        throw std::invalid_argument("colour constant is not a number");
    return value;
}

} // namespace

void Common::MarkMandatory(FareUpdateView &form, FareBox box, bool optional) {
    Guard(ErrorConstants::errMarkMandatory, [&] {
        const bool filled = !form.boxText(box).isEmpty();
        form.setBoxColour(
            box, colour(filled || optional ? CommonConstants::strColourWhite : CommonConstants::strColourLightYellow));
        EnableOK(form);
    });
}

void Common::EnableOK(FareUpdateView &form) {
    Guard(ErrorConstants::errEnableOK, [&] {
        bool ok = true;
        const int rows = form.segmentRowCount();
        for (int row = 1; row <= rows; ++row) {
            // Every row is looked at, also after one has failed, so a broken record is found whatever comes first.
            const int segment = fare.segmentOfRow(row);
            const bool fareBasis = !segmentEntry(fare.astrFareBasis, segment).isEmpty();
            const bool baggage = !segmentEntry(fare.astrBG, segment).isEmpty();
            ok = ok && fareBasis && baggage;
        }
        // The one segment being edited is stored from its boxes on OK: an emptied (light yellow) fare basis or
        // baggage box would be sent as an empty value, so OK waits for it as for a stored one.
        if (fare.intCurrentSeg > 0)
            ok = ok && !form.boxText(FareBox::FareBasis).isEmpty() && !form.boxText(FareBox::BG).isEmpty();
        ok = ok && !form.boxText(FareBox::FareIdentifier).isEmpty() && !form.boxText(FareBox::Fare).isEmpty() &&
             !form.boxText(FareBox::FareCalc).isEmpty();
        form.setOKEnabled(ok);
    });
}
