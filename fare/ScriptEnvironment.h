#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <memory>

class HelpPresenter;
class HostLink;
class MessagePresenter;
class ProgramEnd;
class QuestionPresenter;

// Everything the script needs from outside, handed in once by whoever starts it: the application or a test.
struct ScriptEnvironment {
    MessagePresenter *messages = nullptr;
    HelpPresenter *help = nullptr;
    ProgramEnd *programEnd = nullptr;
    // Asks before a fare that does not add up is stored; without one, OK stores without asking.
    QuestionPresenter *questions = nullptr;
    // Opens the link to the terminal; called once, when Main creates the terminal object.
    std::function<std::unique_ptr<HostLink>()> openLink;
    // The folder of the running program, where CityCodes.ini lives.
    QString programFolder;
    // The agent's own data folder (QStandardPaths::AppDataLocation in the application): where the city code table
    // grows when the program folder's table cannot be written, and where the tool saves what the agent must not lose
    // (the stored-fare commands that a dying link left unsent). Empty: there is none; the agent is shown those
    // commands instead.
    QString userDataFolder;
    // The day the fare check reads dates without a year against; invalid: the system's date at each check.
    QDate today;
    // Height of the screen's available area in twips, for fitting the fare update form (0: ask the screen).
    int screenHeightTwips = 0;
};
