#pragma once

#include "fare/ErrorConvention.h"
#include "fare/FareRecord.h"
#include "fare/FareUpdateView.h"
#include "fare/ScriptEnvironment.h"
#include "fare/StoredFareJournal.h"
#include "fare/StoredFareProgress.h"
#include "hostlib/HostTerminal.h"
#include "hostlib/IniFile.h"
#include "hostlib/KeyHandler.h"
#include "hostlib/PriceLineList.h"
#include "hostlib/ResultBag.h"
#include "hostlib/ScriptServices.h"

#include <QString>
#include <memory>

class FormHost;

// Module Common: the script's shared state (host objects, the agent's last command, the fare record) and the
// procedures that work on it. One instance per run of the script; every test makes a fresh one.
class Common {
public:
    explicit Common(const ScriptEnvironment &environment);
    ~Common();
    Common(const Common &) = delete;
    Common &operator=(const Common &) = delete;

    const ScriptEnvironment &environment() const { return m_environment; }

    // --- shared state -------------------------------------------------------------------------------------
    std::unique_ptr<ScriptServices> objServices;
    std::unique_ptr<HostTerminal> objTerminal;
    QString strLastCommand;
    FareRecord fare;
    // True when the fare was chosen by price line: the agent's own FQQ command, or a line picked in the price line
    // dialog after a pricing with several fares. The stored fare is then for that price line's passengers.
    bool blnFareByPriceLine = false;
    // The price lines of a pricing that listed several fares, read from the display the pricing command returned;
    // the price line dialog lists them. Empty for a single fare.
    QList<PriceLineList::Row> colPriceLines;
    // The stored fare that this form's first accepted update created; a later OK updates it instead of creating
    // another one (empty until then).
    QString strStoredTSTNum;
    // What the host holds of that stored fare: while a refused command leaves it half-written, the agent is told
    // what it lacks, and leaving the form first asks.
    StoredFareProgress storedFare;
    // The booking's record locator, read with its segments when the fare update form loads (empty: not known).
    QString strRecordLocator;
    // This run's part in the journal of stored fares (fare/StoredFareUpdate).
    StoredFareJournal::RunState journal;
    KeyHandler keyHandler;

    // True once EndScript has begun: no handler may run and no host command may be sent after it.
    bool scriptEnded = false;

    // Runs body under the standard error handler of procedure `code`. The services are looked up only when a
    // failure is handled: the body may have ended the script, and released them, meanwhile.
    template <class Body> auto Guard(qint32 code, Body &&body) -> decltype(body()) {
        try {
            return body();
        } catch (...) {
            StandardErrorHandler(objServices.get(), code);
        }
    }

    // The terminal, or a failure (RaiseError without arguments) when it was never created or already released.
    HostTerminal &terminal();

    // --- text checks -----------------------------------------------------------------------------------------
    bool ContainsOnly(const QString &text, const QString &allowed);
    QString StripInvalidChars(const QString &text, const QString &allowed);
    bool IsValidDate(const QString &text, const QString &format);

    // --- fare-quote extraction and price line selection ---------------------------------------------------------
    void ExtractFareRecord(const ResultBag &bag);
    // The passengers that a parsed fare quote names for its price line ("strKeyPassengers"); empty when it names
    // none readably. A fare chosen by price line is stored for them, so it needs them.
    static QString PriceLinePassengers(const ResultBag &bag);
    void SelectPriceLine(PriceLineView &dialog, FormHost &forms);

    // --- city code lookup ---------------------------------------------------------------------------------------
    QString GetCityCode(const QString &code);
    // The city tables' lock waits in this run: at most one, of a second, so that a writer stopped while it holds a
    // table's lock holds up the form that long at most; after it the tables are read and written without waiting.
    IniFile::LockWaits cityTableWaits{std::chrono::milliseconds(1000)};
    QString cityCodesPath() const;
    // The agent's own CityCodes.ini in the user data folder; empty when the environment names no such folder.
    QString userCityCodesPath() const;

    // --- TTI update ----------------------------------------------------------------------------------------------
    bool SendTTICommand(const FareUpdateView &form);

    // --- mandatory marking ---------------------------------------------------------------------------------------
    void MarkMandatory(FareUpdateView &form, FareBox box, bool optional);
    void EnableOK(FareUpdateView &form);

private:
    ScriptEnvironment m_environment;
};
