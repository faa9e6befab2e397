/*
 * Builds the presenters, the script environment, the form host and the driver on the stack, then
 * runs the script's Main. The Qt event loop is entered only when Main leaves a form loaded and the
 * script has not ended. The form host is built before the driver that uses it, so it gets the
 * driver through setMainModule, before Main runs.
 */
#include "forms/Application.h"

#include "driver/MainModule.h"
#include "fare/Common.h"
#include "forms/FormFonts.h"
#include "forms/HelpWindow.h"
#include "forms/MessageBoxPresenter.h"
#include "forms/QuestionBoxPresenter.h"
#include "forms/Twips.h"
#include "forms/WidgetFormHost.h"
#include "hostlib/HostLink.h"

#include <QApplication>
#include <QStandardPaths>

namespace {
class ApplicationEnd : public ProgramEnd {
public:
    void endProgram() override {
        // QCoreApplication::exit does nothing while the application's event loop is not running,
        // so an end during Main is also kept in this flag, which runTarifix reads before calling
        // exec.
        ended = true;
        QCoreApplication::exit(0);
    }
    bool ended = false;
};
} // namespace

int runTarifix(int argc, char *argv[], std::function<std::unique_ptr<HostLink>()> openLink) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarifix"));
    QApplication::setQuitOnLastWindowClosed(false); // the script ends itself, through EndScript
    FormFonts::applyToApplication();

    MessageBoxPresenter messages;
    HelpWindowPresenter help;
    ApplicationEnd programEnd;
    QuestionBoxPresenter questions;

    // The environment holds plain pointers to the four presenters above; declared earlier, they
    // are destroyed after everything that uses them.
    ScriptEnvironment environment;
    environment.messages = &messages;
    environment.help = &help;
    environment.programEnd = &programEnd;
    environment.questions = &questions;
    environment.openLink = std::move(openLink);
    environment.programFolder = QCoreApplication::applicationDirPath();
    environment.userDataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    environment.screenHeightTwips = Twips::screenHeight();

    Common common(environment);
    WidgetFormHost forms(common);
    MainModule driver(common, forms);
    forms.setMainModule(&driver);

    driver.Main();
    if (programEnd.ended || common.scriptEnded || !forms.anyFormLoaded())
        return 0;
    return app.exec();
}
