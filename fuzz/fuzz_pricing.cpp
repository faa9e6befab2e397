// The pricing display parser on any text. It always delivers its three flags, at most one of them True; an error
// display records the host's words (its first one to three lines joined with CR, each bounded by the screen width,
// then a mark when there were more) as error 9001, an unreadable display records 9004, a readable one records
// nothing. A display that the fare-quote parser reads is never unreadable or an error display to the pricing parser.
// CR LF line ends and trailing blanks change nothing. Parse never throws. The price line dialog's rows of the same
// display: at most 99, numbered 1 to 99, read only from a display with the list's heading; each row's text keeps its
// columns and holds no character that lays out a text.

#include "fuzz/FuzzSupport.h"
#include "hostlib/DisplayText.h"
#include "hostlib/FareQuoteDisplayParser.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/OutsideWords.h"
#include "hostlib/PriceLineList.h"
#include "hostlib/PricingDisplayParser.h"
#include "hostlib/ScriptServices.h"

namespace {

struct Reading {
    QString bag;
    qint32 error = 0;
    QString errorText;
    bool errorDisplay = false, multiple = false, single = false;
};

bool flag(const ResultBag &bag, const char *key) {
    const ResultItem *item = bag.Item(QLatin1String(key));
    FUZZ_CHECK(item && std::holds_alternative<bool>(item->Value()), QLatin1String(key) + QStringLiteral(" missing"));
    return std::get<bool>(item->Value());
}

Reading read(const QString &display) {
    Fuzz::SilentPresenter presenter;
    ScriptServices services(presenter);
    PricingDisplayParser parser(services);
    ResultBag bag;
    try {
        bag = parser.Parse(display, ResultBag());
    } catch (...) {
        FUZZ_CHECK(false, QStringLiteral("Parse threw"));
    }
    FUZZ_CHECK(bag.Count() == 3, QStringLiteral("not exactly the three flags\n") + Fuzz::dump(bag));
    Reading r{Fuzz::dump(bag),
              services.ErrorNumber(),
              services.ErrorText(),
              flag(bag, "blnKeyErrorDisplay"),
              flag(bag, "blnKeyMultipleFareDisplay"),
              flag(bag, "blnKeyDisplay")};
    FUZZ_CHECK(int(r.errorDisplay) + int(r.multiple) + int(r.single) <= 1, r.bag);
    if (r.errorDisplay) {
        // One to three lines of the host's words, joined with CR, and a last line that says so when they were cut.
        QStringList words = r.errorText.split(QLatin1Char('\r'));
        if (words.size() > 1 && words.last().startsWith(QLatin1String("... [cut: ")))
            words.removeLast();
        FUZZ_CHECK(r.error == LibraryErrors::HostErrorDisplay && words.size() <= 3,
                   QStringLiteral("error display recorded as %1 \"%2\"").arg(r.error).arg(r.errorText));
        for (const QString &line : words)
            FUZZ_CHECK(!line.isEmpty() && line.size() <= DisplayText::LineWidth && line == line.trimmed() &&
                           !line.contains(QLatin1Char('\n')) &&
                           OutsideWords::shown(display, display.size()).contains(line),
                       QStringLiteral("the host's words hold the line \"%1\"").arg(line));
    } else if (!r.multiple && !r.single) {
        FUZZ_CHECK(r.error == LibraryErrors::BadDisplay,
                   QStringLiteral("unreadable display recorded as %1").arg(r.error));
    } else {
        FUZZ_CHECK(r.error == 0, QStringLiteral("a readable display recorded error %1").arg(r.error));
    }
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString display = Fuzz::utf8(data, size);
    const Reading reading = read(display);

    Fuzz::SilentPresenter presenter;
    ScriptServices services(presenter);
    const ResultBag quote = FareQuoteDisplayParser(services).Parse(display, ResultBag());
    if (std::get<bool>(quote.Item(QStringLiteral("blnKeyOKDisplay"))->Value()))
        FUZZ_CHECK(reading.multiple || reading.single,
                   QStringLiteral("a readable fare quote is not a pricing display\n") + reading.bag);

    const QList<PriceLineList::Row> rows = PriceLineList::read(display);
    FUZZ_CHECK(rows.size() <= PriceLineList::MaxRows, QStringLiteral("more price lines than a list holds"));
    FUZZ_CHECK(rows.isEmpty() || display.simplified().contains(DisplayText::PriceLineHeadingWords),
               QStringLiteral("price lines without the list's heading"));
    for (const PriceLineList::Row &row : rows) {
        const QString text = PriceLineList::rowText(row);
        FUZZ_CHECK(row.number >= 1 && row.number <= 99, QStringLiteral("price line number %1").arg(row.number));
        FUZZ_CHECK(text.size() >= 49 && text.left(2) == QStringLiteral("%1").arg(row.number, 2, 10, QLatin1Char('0')) &&
                       text.mid(14, 3) == row.ptc && text.mid(35, 3) == row.currency && text.endsWith(row.total),
                   QStringLiteral("a row out of its columns: ") + text);
        for (const QChar c : text)
            FUZZ_CHECK(!OutsideWords::isShownAsBlank(c) || c == QLatin1Char(' '), text);
    }

    if (!display.contains(QLatin1Char('\r'))) {
        const Reading again = read(Fuzz::withCrLfAndTrailingBlanks(display));
        FUZZ_CHECK(again.bag == reading.bag && again.error == reading.error && again.errorText == reading.errorText,
                   QStringLiteral("CR LF line ends or trailing blanks changed the reading"));
    }
    return 0;
}
