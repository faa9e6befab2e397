#include "forms/FormFonts.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QRawFont>

namespace FormFonts {

namespace {
// A glyph's coverage map has ink: its alpha where it has an alpha channel (the font engines' alpha maps), its
// grey level where it is an opaque grey map.
bool hasInk(const QImage &glyph) {
    const bool alpha = glyph.hasAlphaChannel();
    for (int y = 0; y < glyph.height(); ++y) {
        for (int x = 0; x < glyph.width(); ++x) {
            const QRgb pixel = glyph.pixel(x, y);
            if ((alpha ? qAlpha(pixel) : qGray(pixel)) != 0)
                return true;
        }
    }
    return false;
}
} // namespace

QString shownCharacters() {
    QString shown;
    for (char c = 'A'; c <= 'Z'; ++c)
        shown += QLatin1Char(c);
    for (char c = 'a'; c <= 'z'; ++c)
        shown += QLatin1Char(c);
    for (char c = '0'; c <= '9'; ++c)
        shown += QLatin1Char(c);
    return shown + QStringLiteral(" /-.,():&*");
}

QStringList faults(const QFont &font) {
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid())
        return {QStringLiteral("the font cannot be read")};
    QStringList found;
    // Every TrueType and OpenType face has a character map table; a bitmap face (a Windows .fon, say) has none,
    // and is drawn at its few sizes only.
    if (raw.fontTable("cmap").isEmpty())
        found.append(QStringLiteral("%1 is not a TrueType or OpenType face").arg(raw.familyName()));
    const QFontMetricsF metrics(font);
    for (const QChar c : shownCharacters()) {
        const QList<quint32> glyphs = raw.glyphIndexesForString(QString(c));
        if (!raw.supportsCharacter(c) || glyphs.size() != 1) {
            found.append(QStringLiteral("'%1' is not in the font").arg(c));
        } else if (c == QLatin1Char(' ')) {
            if (metrics.horizontalAdvance(c) <= 0 || raw.advancesForGlyphIndexes(glyphs).value(0).x() <= 0)
                found.append(QStringLiteral("the blank has no width"));
        } else if (!hasInk(raw.alphaMapForGlyph(glyphs.first(), QRawFont::PixelAntialiasing))) {
            found.append(QStringLiteral("'%1' draws nothing").arg(c));
        }
    }
    return found;
}

QFont dialogFont() {
    QFont font;
#ifdef Q_OS_WIN
    // The first of these faces that the system has and that draws every shown character, then the ones after it.
    // A face can be there and still fail the check: Liberation Sans, drawn by Wine's GDI at 8 points, draws no
    // capital I (measured), and a system may hold a face of one of these names that is a bitmap or a stand-in.
    static const QStringList faces = [] {
        const QStringList all = {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma"),
                                 QStringLiteral("Segoe UI"), QStringLiteral("Arial"),
                                 QStringLiteral("Liberation Sans")};
        for (qsizetype i = 0; i < all.size(); ++i) {
            QFont candidate(all[i]);
            candidate.setPointSize(8);
            if (QFontInfo(candidate).family().compare(all[i], Qt::CaseInsensitive) == 0 && faults(candidate).isEmpty())
                return all.mid(i);
        }
        return all;
    }();
    font.setFamilies(faces);
#else
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans")});
#endif
    font.setPointSize(8);
    return font;
}

QFont fixedFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(9);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

void applyToApplication() {
#ifdef Q_OS_WIN
    // The messages, questions and help are in the system's fonts (its message font, its default font) where those
    // draw every shown character, as on every current Windows; where one does not, every window is in the dialog
    // font. The platform's font table may hold anything: Wine without its own fonts, an old or trimmed system.
    if (!faults(QApplication::font()).isEmpty() || !faults(QApplication::font("QMessageBox")).isEmpty())
        QApplication::setFont(dialogFont());
#endif
}

} // namespace FormFonts
