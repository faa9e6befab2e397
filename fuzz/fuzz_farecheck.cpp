// libFuzzer target: the fare check on arbitrary form values. The input is cut at its first four line feeds into
// the fare, the equivalent fare, the taxes, the fare calculation and the rest; the rest gives segments of three
// DDMMM-sized fields each. The check must never crash, and it must finish in time linear in the input (the
// fuzzer's -timeout and -max_len catch a run that does not). Seed it with the fare-quote corpus: a display's own
// lines (FARE, TAX, FC) are read as they come.

#include "fare/FareCheck.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList parts = text.split(QLatin1Char('\n'));
    FareCheck::Input input;
    input.fare = parts.value(0);
    input.equivFare = parts.value(1);
    input.taxes = parts.value(2);
    input.fareCalc = parts.value(3);
    // A whole display as one value too: the corpus holds fare-quote displays.
    if (parts.size() > 4)
        input.fareCalc += QLatin1Char(' ') + parts.mid(4).join(QLatin1Char(' '));
    const QString rest = parts.mid(4).join(QString());
    for (qsizetype i = 0; i + 15 <= rest.size() && i < 24 * 15; i += 15)
        input.segments.append(
            {int(i / 15) + 1, rest.mid(i, 7), rest.mid(i, 5), rest.mid(i + 5, 5), rest.mid(i + 10, 5)});
    const QList<FareCheck::Finding> findings = FareCheck::check(input).findings;
    for (const FareCheck::Finding &finding : findings) {
        if (finding.text.size() > 400) // sentences stay bounded whatever the input
            __builtin_trap();
    }
    return 0;
}
