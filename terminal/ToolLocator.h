#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Where the training terminal finds the tool it starts, in this order:
//  1. the path given explicitly (the option --tool PATH), used as given even when nothing is there, so that the
//     agent is told about exactly that path;
//  2. the program "tarifix" in the terminal's own folder (an installed pair, or a build that puts both together);
//  3. the tool of the build tree the terminal was built in.
// The first candidate that is an executable file wins; when none is, the first candidate is returned and the start
// reports it missing.
namespace ToolLocator {

struct Result {
    QString path;           // the program to start
    QStringList candidates; // every place looked at, in order
};

Result locate(const QString &explicitPath, const QString &ownFolder, const QString &buildTreeTool);

// The file name of the tool on this platform ("tarifix", "tarifix.exe").
QString toolFileName();

// Whether a tool started with this environment can show its windows. On X11 and Wayland systems that needs DISPLAY
// or WAYLAND_DISPLAY, or a Qt platform that needs neither (QT_QPA_PLATFORM=offscreen); elsewhere there always is
// one. When there is none, *hint says so and how to go on.
bool hasDisplay(const QProcessEnvironment &environment, QString *hint);

} // namespace ToolLocator
