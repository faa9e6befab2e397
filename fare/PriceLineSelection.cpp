// The choice of one price line when the pricing listed several fares: fetch that price line's fare quote and go
// on as the single-fare road does, or tell the agent that the number is wrong.

#include "fare/Common.h"
#include "fare/CommonConstants.h"
#include "fare/ErrorConstants.h"
#include "fare/FareUpdateView.h"
#include "fare/FormHost.h"
#include "hostlib/FareQuoteDisplayParser.h"
#include "hostlib/MessagePresenter.h"
#include "hostlib/ScriptFunctions.h"

#include <stdexcept>

namespace {
const QString kItemKey = QStringLiteral("strKeyItem");
const QString kOKDisplayKey = QStringLiteral("blnKeyOKDisplay");
const QString kCheckSequenceTitle = QStringLiteral("Check sequence number");
} // namespace

void Common::SelectPriceLine(PriceLineView &dialog, FormHost &forms) {
    Guard(ErrorConstants::errSelectPriceLine, [&] {
        if (!objServices)
            throw std::logic_error("no script services");
        ResultBag bag;
        FareQuoteDisplayParser fareQuoteParser(*objServices);
        DisplayParser &parser = fareQuoteParser;

        // The number goes to the library exactly as typed: no trimming, no conversion (05 stays 05).
        bag.Add(kItemKey, dialog.fareItemText());
        const QString command = parser.BuildCommand(bag);
        const QString response = terminal().SendCommand(command);
        bag = parser.Parse(response, std::move(bag));

        MessagePresenter *messages = environment().messages;
        if (!messages)
            throw std::logic_error("no message presenter");
        const bool read = ScriptFunctions::ToBoolean(bag.Item(kOKDisplayKey));
        if (read && Common::PriceLinePassengers(bag).isEmpty()) {
            // The fare would be stored for this price line's passengers, and the fare quote does not say who they
            // are: the agent may choose another line or cancel.
            messages->showMessageBox(CommonConstants::strTitle,
                                     QStringLiteral("The fare quote of price line ") + dialog.fareItemText() +
                                         QStringLiteral(" does not name its passengers, so its fare cannot be "
                                                        "stored for them."));
            dialog.focusFareItem();
            return;
        }
        if (read) {
            blnFareByPriceLine = true;
            ExtractFareRecord(bag);
            forms.hidePriceLineDialog(); // stays loaded until EndScript unloads it
            forms.showFareUpdateForm();
            return;
        }

        messages->showMessageBox(kCheckSequenceTitle, QStringLiteral("Price line number ") + dialog.fareItemText() +
                                                          QStringLiteral(" is wrong!"));
        dialog.focusFareItem();
    });
}
