#include "driver/MainModule.h"

#include "fare/Common.h"
#include "fare/CommonConstants.h"
#include "fare/ErrorConstants.h"
#include "fare/FormHost.h"
#include "hostlib/FareQuoteDisplayParser.h"
#include "hostlib/HostLink.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/PricingDisplayParser.h"
#include "hostlib/ScriptFunctions.h"

namespace {
const QString kErrorDisplay = QStringLiteral("blnKeyErrorDisplay");
const QString kMultipleFareDisplay = QStringLiteral("blnKeyMultipleFareDisplay");
const QString kDisplay = QStringLiteral("blnKeyDisplay");
const QString kOKDisplay = QStringLiteral("blnKeyOKDisplay");

bool flag(const ResultBag &bag, const QString &key) {
    return ScriptFunctions::ToBoolean(bag.Item(key));
}
} // namespace

void MainModule::Main() {
    // Main's own handler: everything that fails while Main runs is shown here and ends the script.
    try {
        Common &c = m_common;
        const ScriptEnvironment &env = c.environment();

        // Without a presenter nothing could ever be reported: end at once.
        if (!env.messages) {
            EndScript();
            return;
        }
        c.objServices = std::make_unique<ScriptServices>(*env.messages);

        // A terminal link that cannot be opened is the library's link failure; it is reported like any other.
        std::unique_ptr<HostLink> link;
        if (env.openLink)
            link = env.openLink();
        if (!link)
            c.objServices->RaiseError(LibraryErrors::LinkFailed, CommonConstants::strTitle,
                                      QStringLiteral("The link to the terminal could not be opened."));
        c.objTerminal = std::make_unique<HostTerminal>(*c.objServices, std::move(link));

        ResultBag bag;
        c.strLastCommand = c.terminal().LastCommand().toUpper();
        const QString prefix = c.strLastCommand.left(3);

        if (prefix == QLatin1String("FXP") || prefix == QLatin1String("FXX")) {
            PricingDisplayParser parser(*c.objServices);
            const QString response = c.terminal().SendCommand(c.strLastCommand);
            bag = parser.Parse(response, std::move(bag));
            if (flag(bag, kErrorDisplay))
                c.objServices->RaiseError();
            else if (flag(bag, kMultipleFareDisplay)) {
                c.colPriceLines = PriceLineList::read(response);
                m_forms.showPriceLineDialog();
            } else if (flag(bag, kDisplay))
                ProcessFQQDisplay(response);
            else
                c.objServices->RaiseError();
        } else if (prefix == QLatin1String("FQQ")) {
            c.blnFareByPriceLine = true;
            ProcessFQQDisplay(c.terminal().SendCommand(c.strLastCommand));
        } else {
            c.objServices->ShowMessage(ErrorConstants::errMain, CommonConstants::strTitle,
                                       CommonConstants::strWrongCommand);
        }
    } catch (...) {
        ReportFailureAndEnd();
    }
}

void MainModule::ProcessFQQDisplay(const QString &display) {
    m_common.Guard(ErrorConstants::errProcessFQQDisplay, [&] {
        m_common.terminal(); // fails (RaiseError without arguments) when the terminal was never created
        const std::unique_ptr<DisplayParser> parser = fareQuoteParser();
        const ResultBag bag = parser->Parse(display, ResultBag());
        if (flag(bag, kOKDisplay)) {
            // A fare chosen by price line is stored for that price line's passengers: without them it cannot be.
            if (m_common.blnFareByPriceLine && Common::PriceLinePassengers(bag).isEmpty())
                m_common.objServices->RaiseError(ErrorConstants::errNoPriceLinePassengers, CommonConstants::strTitle,
                                                 CommonConstants::strNoPriceLinePassengers);
            m_common.ExtractFareRecord(bag);
            m_forms.showFareUpdateForm();
            return;
        }
        m_common.objServices->RaiseError(ErrorConstants::errNoFQQDisplay, CommonConstants::strTitle,
                                         CommonConstants::strNoFQQDisplay);
    });
}

std::unique_ptr<DisplayParser> MainModule::fareQuoteParser() {
    return std::make_unique<FareQuoteDisplayParser>(*m_common.objServices);
}

void MainModule::EndScript() {
    // Entered again from the unload handlers that step 2 runs: the nested call does nothing, the outer call ends
    // the program once. Marking the end first stops every later handler and host command.
    if (m_common.scriptEnded)
        return;
    m_common.scriptEnded = true;

    m_common.objTerminal.reset();
    m_common.objServices.reset();

    // Nothing can be reported any more (the services are gone), and a failing unload handler must not keep the
    // program alive: go on to the end whatever happens here.
    try {
        m_forms.unloadPriceLineDialog();
    } catch (...) {
    }
    try {
        m_forms.unloadFareUpdateForm();
    } catch (...) {
    }
    try {
        m_forms.processEvents();
    } catch (...) {
    }

    if (ProgramEnd *end = m_common.environment().programEnd)
        end->endProgram();
}

void MainModule::ReportFailureAndEnd() {
    try {
        ScriptServices *services = m_common.objServices.get();
        if (!m_common.scriptEnded && services) {
            const qint32 n = services->ErrorNumber();
            const QString tail = CommonConstants::strCR + CommonConstants::strScriptWillTerminate;
            if (n == 0)
                services->ShowMessage(ErrorConstants::errMain, CommonConstants::strTitle,
                                      CommonConstants::strGeneralError + tail);
            else
                services->ShowMessage(n, services->ErrorTitle(), services->ErrorText() + tail);
        }
    } catch (...) {
        // The message could not be shown; the script still ends.
    }
    try {
        EndScript();
    } catch (...) {
    }
}

bool MainModule::scriptEnded() const {
    return m_common.scriptEnded;
}
