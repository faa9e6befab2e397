// The yardstick of the start-up benchmark: a bare Qt Widgets program that shows a dialog with the same kinds and
// number of widgets as the fare update form (13 labels, 13 text boxes, a frame, a list of three rows, four buttons,
// a status bar), the same sizes, fonts, caption and window flags, and nothing else: no host, no script, no logic.
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

#include <cmath>

namespace {

// Converts twips, 1440 to the inch, to whole pixels at the given resolution. At 96 dpi a pixel is
// 15 twips, so the form width 8535 gives 569; at 120 dpi it is 711.25, rounded to 711.
int px(int twips, double dpi) {
    return int(std::lround(twips * dpi / 1440.0));
}

// Qt takes the first family in the list that is installed, so the later names are fallbacks.
QFont dialogFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans")});
    font.setPointSize(8);
    return font;
}

// The list rows are lined up with spaces, so their columns only match in a fixed-pitch font. The
// style hint steers Qt's substitute when neither family is installed.
QFont fixedFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(9);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// One widget of the layout: its text, and its position and size in twips relative to the parent
// widget.
struct Place {
    const char *caption;
    int left, top, width, height;
};

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // Without a primary screen the layout assumes 96 dpi, and the centring further down is
    // skipped.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpiX = screen ? screen->logicalDotsPerInchX() : 96.0;
    const double dpiY = screen ? screen->logicalDotsPerInchY() : 96.0;
    // Left and width scale with the horizontal resolution, top and height with the vertical one,
    // as the two can differ.
    const auto rect = [&](int left, int top, int width, int height) {
        return QRect(px(left, dpiX), px(top, dpiY), px(width, dpiX), px(height, dpiY));
    };

    // Declared after app, so it is destroyed before it. The widgets created with new below have
    // the form or the frame as parent and are deleted with it.
    QDialog form;
    // Child widgets inherit this font unless they set their own, as the list and the upper row of
    // text boxes do.
    form.setFont(dialogFont());
    form.setWindowTitle(QStringLiteral("Tarifix"));
    form.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The 450 is two rows of 225 twips. The same amount is added to the list's height and to the
    // top of the frame and the buttons, so these must change together.
    form.setFixedSize(px(8535, dpiX), px(4575 + 450, dpiY)); // grown by two list rows, as for three segments

    auto *frame = new QGroupBox(QStringLiteral("Fare Information"), &form);
    frame->setGeometry(rect(120, 720 + 450, 8295, 2895));

    auto *list = new QListWidget(&form);
    list->setGeometry(rect(120, 360, 8295, 285 + 450));
    list->setFont(fixedFont());
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setUniformItemSizes(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->addItems({QStringLiteral("   OSLCPH SK 1462 M 12MAR    MPRONO                    12MAR    12MAR   1PC"),
                    QStringLiteral("   CPHLON SK  501 M 12MAR    MPRONO                    12MAR    12MAR   1PC"),
                    QStringLiteral("   LONOSL BA  766 M 19MAR    MV7NO                     19MAR    19MAR   1PC")});
    list->setCurrentRow(0);

    const Place formLabels[] = {{"&Segments:", 120, 120, 750, 195},     {"&Fare Basis:", 3225, 120, 780, 195},
                                {"&Ticket Des.:", 5010, 120, 870, 195}, {"&NVB:", 5970, 120, 375, 195},
                                {"N&VA:", 6810, 120, 375, 195},         {"&BG:", 7635, 120, 270, 195}};
    // Labels are paired with controls by index further down, so the order in which both lists are
    // filled matters: first the six labels on the form, then the seven in the frame.
    QList<QLabel *> labels;
    for (const Place &p : formLabels) {
        labels << new QLabel(QString::fromLatin1(p.caption), &form);
        labels.back()->setGeometry(rect(p.left, p.top, p.width, p.height));
    }
    const Place frameLabels[] = {{"Fa&re:", 120, 720, 360, 195},
                                 {"Fare Field &Identifier:", 1560, 720, 1380, 195},
                                 {"&Equiv. Fare:", 3120, 720, 855, 195},
                                 {"Se&gm. Relation:", 4320, 720, 1215, 255},
                                 {"&Pass. Relation:", 5520, 720, 1215, 255},
                                 {"Ta&xes:", 120, 1440, 480, 195},
                                 {"Fare Ca&lculation:", 120, 2160, 1185, 195}};
    for (const Place &p : frameLabels) {
        labels << new QLabel(QString::fromLatin1(p.caption), frame);
        labels.back()->setGeometry(rect(p.left, p.top, p.width, p.height));
    }

    const Place fixedBoxes[] = {{"OSLCPH SK 1462 M 12MAR", 120, 240, 2925, 330},
                                {"MPRONO", 3090, 240, 1695, 315},
                                {"", 4890, 240, 735, 315},
                                {"12MAR", 5820, 240, 735, 315},
                                {"12MAR", 6660, 240, 735, 315},
                                {"1PC", 7500, 240, 615, 315}};
    // Starts with the list, the partner of the first label. Five boxes of the upper row and the
    // seven lower ones follow, 13 in all, matching the 13 labels.
    QList<QWidget *> buddies{list};
    for (const Place &p : fixedBoxes) {
        auto *box = new QLineEdit(QString::fromLatin1(p.caption), frame);
        if (p.left != 120) // the segment box has no label
            buddies << box;
        box->setGeometry(rect(p.left, p.top, p.width, p.height));
        box->setFont(fixedFont());
    }
    const Place boxes[] = {
        {"NOK4500", 120, 960, 1215, 315},
        {"F", 1560, 960, 255, 315},
        {"", 3120, 960, 1000, 315},
        {"3-5", 4320, 975, 1095, 315},
        {"1-2", 5520, 960, 1095, 315},
        {"284YQ/173GB/81UB/92NO", 120, 1680, 8010, 315},
        {"OSL SK X/CPH SK LON253.16MPRONO BA OSL253.16MV7NO NUC506.32END ROE8.887530", 120, 2400, 8010, 315}};
    for (const Place &p : boxes) {
        buddies << new QLineEdit(QString::fromLatin1(p.caption), frame);
        buddies.back()->setGeometry(rect(p.left, p.top, p.width, p.height));
    }
    // As on the form: each label names the control its access key moves to, and shows that key underlined.
    for (qsizetype i = 0; i < labels.size() && i < buddies.size(); ++i) {
        labels[i]->setBuddy(buddies[i]);
        // Has to come after setBuddy: a QLabel treats the ampersand as a key marker only once it
        // has a buddy, and its size hint changes with that. The hint replaces the table's width
        // and height; the position stays.
        labels[i]->resize(labels[i]->sizeHint());
    }

    const Place buttons[] = {{"&OK", 1500, 3720 + 450, 1215, 375},
                             {"&Apply", 2940, 3720 + 450, 1215, 375},
                             {"&Cancel", 4380, 3720 + 450, 1215, 375},
                             {"&Reset", 5820, 3720 + 450, 1215, 375}};
    for (const Place &p : buttons)
        (new QPushButton(QString::fromLatin1(p.caption), &form))->setGeometry(rect(p.left, p.top, p.width, p.height));

    auto *status = new QStatusBar(&form);
    status->setSizeGripEnabled(false);
    // A QDialog reserves no place for a status bar, so it is put at the bottom by hand. The form's
    // size is already in pixels and only the 375 twips are converted: at 96 dpi the bar is 25 high
    // and starts at 335 - 25 = 310.
    status->setGeometry(0, form.height() - px(375, dpiY), form.width(), px(375, dpiY));
    status->showMessage(QStringLiteral("Select segment to edit. Mandatory"));

    if (screen) {
        // Centres a copy of the rectangle in the area that panels leave free, then moves the form
        // to its top left corner.
        QRect frameGeometry = form.frameGeometry();
        frameGeometry.moveCenter(screen->availableGeometry().center());
        form.move(frameGeometry.topLeft());
    }
    list->setFocus();
    form.show();
    return app.exec();
}
