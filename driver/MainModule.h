#pragma once

#include <QString>
#include <exception>
#include <memory>

class Common;
class DisplayParser;
class FormHost;

// The script's entry, its dispatch on the agent's last command, and its end.
class MainModule {
public:
    MainModule(Common &common, FormHost &forms) : m_common(common), m_forms(forms) {}
    virtual ~MainModule() = default;
    MainModule(const MainModule &) = delete;
    MainModule &operator=(const MainModule &) = delete;

    // The start-up procedure; runs once. Returns with a form open, or after the script has ended.
    void Main();
    // Reads a fare-quote display into the fare record and shows the fare update form.
    void ProcessFQQDisplay(const QString &display);
    // Releases the host objects, unloads both forms, processes pending events once and ends the program.
    // Safe to enter again from the forms' unload handlers: the nested call does nothing.
    void EndScript();

    // Top of a failure chain: shows the pending error (or the general text with code 10 when nothing is pending)
    // followed by a carriage return and "The script will terminate.", then ends the script.
    void ReportFailureAndEnd();

    // Runs an event handler's body so that no exception leaves it: a failure ends in ReportFailureAndEnd().
    // Does nothing once the script has ended.
    template <class Body> void RunEventHandler(Body &&body) {
        if (scriptEnded())
            return;
        try {
            body();
        } catch (...) {
            ReportFailureAndEnd();
        }
    }

    bool scriptEnded() const;
    Common &common() const { return m_common; }

protected:
    // The parser ProcessFQQDisplay reads the fare-quote display with (a FareQuoteDisplayParser). A test may hand
    // the extraction values that no readable display yields, to follow a failure from there to the agent.
    virtual std::unique_ptr<DisplayParser> fareQuoteParser();

private:
    Common &m_common;
    FormHost &m_forms;
};
