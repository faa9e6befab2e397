/*
 * Turns the raw text of form boxes into error lines, or into a plain yes or no for the price line
 * number. Most validators run inside Common's Guard with their own error code, test characters
 * through ContainsOnly and hand the verdict to one shared message builder. Relations and taxes are
 * first cut into pieces by a common walker, which ends at an empty piece. The form check joins the
 * validators' results, so a text without content means that OK may proceed.
 */
#include "fare/FieldValidators.h"

#include "fare/Common.h"
#include "fare/CommonConstants.h"
#include "fare/ErrorConstants.h"
#include "fare/FareUpdateView.h"

#include <QStringView>

namespace FieldValidators {

namespace {
QString notEnteredCorrectly(const QString &label) {
    return label + CommonConstants::strNotEnteredCorrectly + CommonConstants::strCRLF;
}

QString result(bool correct, const QString &label) {
    return correct ? QString() : notEnteredCorrectly(label);
}

// Walks the pieces of text cut at delimiter, from the first up to (not including) the first empty one, as
// ScriptFunctions::GetField numbers them; stops early when test answers false. True when no piece failed.
// The walk cuts the text once, so a long pasted text costs time in proportion to its length.
template <class Test> bool everyPieceUpToFirstEmpty(const QString &text, QChar delimiter, Test &&test) {
    // The pieces are views into text, made one at a time as the loop asks for them; only a piece
    // that is tested gets copied. An empty text yields a single empty piece and so passes without
    // a test.
    for (QStringView piece : QStringView(text).tokenize(delimiter)) {
        if (piece.isEmpty())
            return true;
        if (!test(piece.toString()))
            return false;
    }
    return true;
}

// One piece of a relation, cut at ",": a number of one or two digits, or a range whose first "-" stands at
// position 2 or 3 (the characters themselves are checked on the whole text).
bool relationPieceCorrect(Common &common, const QString &piece) {
    const qsizetype length = piece.size();
    // Short pieces must be digits alone, so "-5" fails here, while "2-6" and "10-12" go on to the
    // range branch with the hyphen at index 1 and 2.
    if (length <= 2)
        return common.ContainsOnly(piece, CommonConstants::strDigits);
    if (length <= 5) {
        const qsizetype dash = piece.indexOf(QLatin1Char('-'));
        return dash == 1 || dash == 2;
    }
    return false;
}
} // namespace

QString ValidateDate(Common &common, const QString &boxText, const QString &label) {
    return common.Guard(ErrorConstants::errValidateDate, [&] {
        if (boxText.isEmpty())
            return QString();
        // DDMMM takes five characters, or four when the day has one digit; length and characters
        // are settled before IsValidDate sees the text.
        if (boxText.size() < 4 || boxText.size() > 5)
            return notEnteredCorrectly(label);
        if (!common.ContainsOnly(boxText, CommonConstants::strLettersDigits))
            return notEnteredCorrectly(label);
        return result(common.IsValidDate(boxText, QStringLiteral("DDMMM")), label);
    });
}

QString ValidateRelation(Common &common, const QString &boxText, const QString &label) {
    return common.Guard(ErrorConstants::errValidateRelation, [&] {
        const QString &v = boxText;
        if (v.isEmpty())
            return QString();
        // The comma tests have to accompany the walk, because it stops with success at an empty
        // piece: without them "2,,12345" would pass with 12345 never examined. For "2,4,7-11" the
        // walk tests "2", "4" and "7-11".
        const bool correct =
            common.ContainsOnly(v, CommonConstants::strRelation) && !v.contains(QLatin1String("--")) &&
            !v.contains(QLatin1String(",,")) && !v.startsWith(QLatin1Char(',')) && !v.endsWith(QLatin1Char(',')) &&
            everyPieceUpToFirstEmpty(v, QLatin1Char(','),
                                     [&](const QString &piece) { return relationPieceCorrect(common, piece); });
        return result(correct, label);
    });
}

QString ValidateTaxes(Common &common, const QString &boxText, const QString &label) {
    return common.Guard(ErrorConstants::errValidateTaxes, [&] {
        // Every piece gets the character test, also one longer than ten characters: no length limit.
        const bool correct = everyPieceUpToFirstEmpty(boxText, QLatin1Char('/'), [&](const QString &piece) {
            return common.ContainsOnly(piece, CommonConstants::strLettersDigitsPoint);
        });
        return result(correct, label);
    });
}

QString ValidateEquivFare(Common &common, const QString &boxText, const QString &label) {
    return common.Guard(ErrorConstants::errValidateEquivFare, [&] {
        // An empty box is accepted before the character test, so the result for it does not depend
        // on how ContainsOnly treats an empty text.
        if (boxText.isEmpty())
            return QString();
        return result(common.ContainsOnly(boxText, CommonConstants::strLettersDigitsPoint), label);
    });
}

QString ValidateFare(Common &common, const QString &boxText, const QString &label) {
    return common.Guard(ErrorConstants::errValidateFare, [&] {
        // The split is by position: "EUR123.45" gives "EUR" and "123.45". For three characters or
        // fewer mid(3) is empty, and ContainsOnly decides on that empty text.
        const bool correct = common.ContainsOnly(boxText.left(3), CommonConstants::strLetters) &&
                             common.ContainsOnly(boxText.mid(3), CommonConstants::strAmount);
        return result(correct, label);
    });
}

QString ValidateFareIdentifier(Common &common, const QString &boxText, const QString &label) {
    return common.Guard(ErrorConstants::errValidateFareIdentifier, [&] {
        // The length is taken from the text as typed, and capitals are made only for the
        // comparison; the box keeps its own case.
        const bool correct =
            boxText.size() == 1 && common.ContainsOnly(boxText.toUpper(), CommonConstants::strFareIdentifier);
        return result(correct, label);
    });
}

QString ValidateFareCalc(const QString &boxText, const QString &label) {
    // Unlike the date or relation boxes, an empty text is an error here; 248 characters pass and
    // 249 fail.
    return result(!boxText.isEmpty() && boxText.size() <= MaxFareCalcChars, label);
}

QString ValidateFareUpdateForm(Common &common, const FareUpdateView &form) {
    // Appending, rather than stopping at the first failure, is what reports all faulty boxes
    // together; a correct box adds nothing.
    QString message;
    message += ValidateDate(common, form.boxText(FareBox::NVA), QStringLiteral("NVA"));
    message += ValidateDate(common, form.boxText(FareBox::NVB), QStringLiteral("NVB"));
    message += ValidateRelation(common, form.boxText(FareBox::PassRel), QStringLiteral("Passenger Relation"));
    message += ValidateRelation(common, form.boxText(FareBox::SegRel), QStringLiteral("Segment Relation"));
    message += ValidateTaxes(common, form.boxText(FareBox::Taxes), QStringLiteral("Taxes"));
    message += ValidateEquivFare(common, form.boxText(FareBox::Equiv), QStringLiteral("Equivalent Fare"));
    message += ValidateFare(common, form.boxText(FareBox::Fare), QStringLiteral("Fare"));
    message += ValidateFareIdentifier(common, form.boxText(FareBox::FareIdentifier), QStringLiteral("Fare Identifier"));
    message += ValidateFareCalc(form.boxText(FareBox::FareCalc), QStringLiteral("Fare Calculation"));
    return message;
}

bool IsValidPriceLineNumber(Common &common, const QString &boxText) {
    if (boxText.isEmpty() || boxText.size() > 2 || !common.ContainsOnly(boxText, CommonConstants::strDigits))
        return false;
    // With at most two digits toInt cannot overflow. The lower bound still matters, since "0" and
    // "00" get this far and are refused.
    const int value = boxText.toInt();
    return value >= 1 && value <= 99;
}

} // namespace FieldValidators
