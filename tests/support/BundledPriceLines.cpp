/*
 * Flattens the bundled scenarios' price lines into one list of labelled rows.
 */
#include "tests/support/BundledPriceLines.h"

#include <optional>

QList<BundledPriceLine> bundledPriceLines(QString *error) {
    QList<BundledPriceLine> lines;
    for (const QString &name : Scenario::bundledNames()) {
        QString why;
        const std::optional<Scenario> scenario = Scenario::load(name, &why);
        if (!scenario) {
            *error = QStringLiteral("%1: %2").arg(name, why);
            // Rows already gathered from earlier scenarios are dropped, so a failure never yields
            // a partial list.
            return {};
        }
        for (int i = 0; i < scenario->priceLines.size(); ++i)
            lines.append({QStringLiteral("%1 line %2").arg(name).arg(i + 1), i + 1, scenario->priceLines.at(i)});
    }
    return lines;
}
