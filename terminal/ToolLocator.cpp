/*
 * Picks the program file to start and tells whether the environment offers it a display. Nothing
 * is started here and no state is kept; the caller passes in the folders, paths and environment
 * and acts on the result.
 */
#include "terminal/ToolLocator.h"

#include <QDir>
#include <QFileInfo>

namespace ToolLocator {

QString toolFileName() {
#ifdef Q_OS_WIN
    return QStringLiteral("tarifix.exe");
#else
    return QStringLiteral("tarifix");
#endif
}

bool hasDisplay(const QProcessEnvironment &environment, QString *hint) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString platform = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    // An unset platform counts as needing a server. The prefix test also covers variants such as
    // "wayland-egl".
    const bool needsServer = platform.isEmpty() || platform.startsWith(QLatin1String("xcb")) ||
                             platform.startsWith(QLatin1String("wayland"));
    if (!needsServer || !environment.value(QStringLiteral("DISPLAY")).isEmpty() ||
        !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        return true;
    *hint = QStringLiteral("Tarifix needs a display to show its forms, and this terminal has none (DISPLAY is not "
                           "set). Host commands work as before; to start Tarifix, run the terminal on a desktop or "
                           "under a virtual display: xvfb-run -a tarifix-terminal");
    return false;
#else
    Q_UNUSED(environment);
    Q_UNUSED(hint);
    return true;
#endif
}

Result locate(const QString &explicitPath, const QString &ownFolder, const QString &buildTreeTool) {
    Result result;
    if (!explicitPath.isEmpty()) {
        result.path = QFileInfo(explicitPath).absoluteFilePath();
        result.candidates.append(result.path);
        return result;
    }
    // An empty folder is skipped because QDir would take it for the current directory.
    if (!ownFolder.isEmpty())
        result.candidates.append(QDir(ownFolder).absoluteFilePath(toolFileName()));
    if (!buildTreeTool.isEmpty())
        result.candidates.append(QFileInfo(buildTreeTool).absoluteFilePath());
    for (const QString &candidate : std::as_const(result.candidates)) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable()) {
            result.path = candidate;
            return result;
        }
    }
    // Without a usable file the first place is still returned, for the error message. With no
    // candidates the path stays empty, which startTool() reports as not found.
    if (!result.candidates.isEmpty())
        result.path = result.candidates.first();
    return result;
}

} // namespace ToolLocator
