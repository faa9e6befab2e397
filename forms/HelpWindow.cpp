/*
 * Keeps the help pages as HTML text and shows one of them in a modal dialog. The presenter passes
 * its topic to pageFor as a form name and puts the page into a text browser. The pages are fixed
 * text that nothing ties to the forms, so a changed limit, key or caption has to be changed here
 * by hand too.
 */
#include "forms/HelpWindow.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace HelpWindow {

namespace {
// In these raw strings quotation marks and line breaks need no escapes, but a closing parenthesis
// directly followed by a quotation mark would end the string. The text is HTML, so a literal
// less-than sign or ampersand must be written as an entity.
const char *const kPriceLinePage = R"(<h2>Select Fare Item</h2>
<p>The pricing found several fares. Type the number of the price line to take, as the pricing display numbers
them, and press Enter.</p>
<table cellpadding="3">
<tr><td><b>Price line number</b></td><td>One or two digits, 1 to 99. Only digits can be typed.</td></tr>
</table>
<h3>Keys</h3>
<table cellpadding="3">
<tr><td><b>Enter</b></td><td>OK: fetch the fare quote of the price line and open the fare update form.</td></tr>
<tr><td><b>Esc</b></td><td>Cancel: end the script; nothing is sent to the host.</td></tr>
<tr><td><b>F1</b></td><td>This help.</td></tr>
</table>)";

// The sections follow the form: segment list and boxes, fare boxes, then keys. Line breaks inside
// a paragraph count as blanks in HTML, so the text may be wrapped anywhere between words.
const char *const kFareUpdatePage = R"(<h2>Fare update</h2>
<p>Correct the priced fare and press Enter to store it on the host. Boxes in light yellow are mandatory and still
empty; grey boxes cannot be changed. OK can be pressed once every mandatory value is present.</p>
<h3>Segments</h3>
<p>Select one segment in the list to edit its values in the boxes under the columns; the values are kept when you
select another segment or press OK. Select several segments (Shift+click, Ctrl+click, Ctrl+A) to give them the
same values: fill only the boxes to change and press Apply; blank boxes leave the segments as they are.</p>
<table cellpadding="3">
<tr><td><b>Fare Basis</b></td><td>Up to 15 characters. Mandatory. With more than 8 characters there is no room
for a ticket designator.</td></tr>
<tr><td><b>Ticket Des.</b></td><td>Ticket designator, up to 6 characters. Not mandatory.</td></tr>
<tr><td><b>NVB</b>, <b>NVA</b></td><td>Not valid before / after: a date DDMMM, e.g. 12SEP. Not mandatory.</td></tr>
<tr><td><b>BG</b></td><td>Baggage allowance, up to 3 characters: a number of kilos (20) or pieces (1PC).
Mandatory.</td></tr>
</table>
<h3>Fare</h3>
<table cellpadding="3">
<tr><td><b>Fare</b></td><td>Currency code and amount, e.g. NOK4500. Mandatory.</td></tr>
<tr><td><b>Fare Field Identifier</b></td><td>F, U or I. Mandatory.</td></tr>
<tr><td><b>Equiv. Fare</b></td><td>Currency code and amount. Not mandatory.</td></tr>
<tr><td><b>Segm. / Pass. Relation</b></td><td>Taken from the pricing command; numbers separated by , or -.</td></tr>
<tr><td><b>Taxes</b></td><td>Taxes separated by /, amount then code, e.g. 200NO/150XT.</td></tr>
<tr><td><b>Fare Calculation</b></td><td>The fare calculation line. Mandatory.</td></tr>
</table>
<h3>Keys</h3>
<table cellpadding="3">
<tr><td><b>Enter</b></td><td>OK: check the boxes and store the fare on the host.</td></tr>
<tr><td><b>Esc</b></td><td>Cancel: end the script; nothing is sent to the host.</td></tr>
<tr><td><b>Alt+letter</b></td><td>Go to the field or press the button whose caption has that letter
underlined. A letter that two captions share (Alt+R: Fare and Reset) presses nothing: each press goes to the next
of them.</td></tr>
<tr><td><b>Ctrl+A</b></td><td>In the segment list: select every segment.</td></tr>
<tr><td><b>Tab</b>, <b>Shift+Tab</b></td><td>Next / previous field.</td></tr>
<tr><td><b>F1</b></td><td>This help.</td></tr>
</table>)";
} // namespace

// Only the exact, case-sensitive name frmFQQinput gives the price line page. Any other name, an
// empty one included, gets the fare update page, so a new form needs its own branch here.
QString pageFor(const QString &formName) {
    if (formName == QLatin1String("frmFQQinput"))
        return QString::fromUtf8(kPriceLinePage);
    return QString::fromUtf8(kFareUpdatePage);
}

} // namespace HelpWindow

void HelpWindowPresenter::showHelp(const QString &topic) {
    // The active window becomes the parent, which keeps the help in front of it; without one the
    // dialog stands alone. The dialog is on the stack and owns the widgets made below, so they go
    // when this method returns.
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Tarifix Help"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *text = new QTextBrowser(&dialog);
    text->setHtml(HelpWindow::pageFor(topic));
    layout->addWidget(text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // The Close button has the reject role, so the button box emits rejected and not accepted;
    // without this connection the button would do nothing.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(560, 520);
    // Blocks until the help is closed, so the caller goes on only afterwards.
    dialog.exec();
}
