#include "hostsim/Scenario.h"
#include "hostsim/SimulatedHost.h"
#include "terminal/LineReader.h"
#include "terminal/ToolLocator.h"
#include "terminal/TrainingTerminal.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#ifndef TARIFIX_BUILD_TREE_TOOL
#define TARIFIX_BUILD_TREE_TOOL ""
#endif

int main(int argc, char *argv[]) {
#ifdef Q_OS_WIN
    // The terminal writes UTF-8; a Windows console shows it as such only while its output code page is UTF-8. The
    // console's own code page is given back at the end, for the programs run in it afterwards.
    struct ConsoleCodePage {
        const UINT before = GetConsoleOutputCP();
        ConsoleCodePage() { SetConsoleOutputCP(CP_UTF8); }
        ~ConsoleCodePage() {
            if (before != 0)
                SetConsoleOutputCP(before);
        }
    } consoleCodePage;
    // The host's displays go out byte for byte, line breaks included, as on every other system: no CR is added
    // before each LF (a console starts a new line at a bare LF).
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarifix-terminal"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The Tarifix training terminal: host commands on the simulated host, and a local command that "
                       "starts Tarifix on it (docs/training-terminal.md)."));
    parser.addHelpOption();
    const QCommandLineOption toolOption(
        QStringLiteral("tool"),
        QStringLiteral("The Tarifix program to start. Default: tarifix beside this program, else the build's."),
        QStringLiteral("PATH"));
    parser.addOption(toolOption);
    parser.addPositionalArgument(QStringLiteral("scenario"),
                                 QStringLiteral("A scenario file or the name of a bundled scenario (%1). Default: "
                                                "sample.")
                                     .arg(Scenario::bundledNames().join(QStringLiteral(", "))),
                                 QStringLiteral("[scenario]"));
    parser.process(app);
    if (parser.positionalArguments().size() > 1) {
        std::fprintf(stderr, "tarifix-terminal: give at most one scenario.\n");
        return 2;
    }

    QString error;
    auto scenario = Scenario::load(parser.positionalArguments().value(0, QStringLiteral("sample")), &error);
    if (!scenario) {
        std::fprintf(stderr, "tarifix-terminal: %s\n", qPrintable(error));
        return 2;
    }

    TrainingTerminal::Options options;
    options.toolPath = ToolLocator::locate(parser.value(toolOption), QCoreApplication::applicationDirPath(),
                                           QString::fromUtf8(TARIFIX_BUILD_TREE_TOOL))
                           .path;
    options.hasDisplay = ToolLocator::hasDisplay(QProcessEnvironment::systemEnvironment(), &options.noDisplayHint);
    options.echoInput = !LineReader::standardInputIsTerminal();

    const auto write = [](const QString &text) {
        const QByteArray bytes = text.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fflush(stdout);
    };
    TrainingTerminal terminal(std::make_shared<SimulatedHost>(std::move(*scenario)), options, write);
    LineReader input(LineReader::standardInput());
    QObject::connect(&input, &LineReader::lineRead, &terminal, &TrainingTerminal::handleLine);
    QObject::connect(&input, &LineReader::lineTooLong, &terminal, &TrainingTerminal::handleTooLong);
    QObject::connect(&input, &LineReader::endOfInput, &terminal, &TrainingTerminal::endOfInput);
    QObject::connect(&terminal, &TrainingTerminal::finished, &app, &QCoreApplication::exit, Qt::QueuedConnection);
    terminal.begin();
    return app.exec();
}
