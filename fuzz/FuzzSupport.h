#pragma once

#include "hostlib/MessagePresenter.h"
#include "hostlib/ResultBag.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

// What the fuzz targets share: turning the fuzzer's bytes into texts, a presenter that shows nothing, and the
// property check that stops the run with a readable reason (libFuzzer then keeps the input as a finding).
namespace Fuzz {

// The bytes as UTF-8 text (bytes that are not UTF-8 become U+FFFD, as a reader of the link would see them).
QString utf8(const uint8_t *data, size_t size);
// The bytes as UTF-16 code units, little-endian, so that any 16-bit text (an unpaired surrogate too) can occur.
QString utf16(const uint8_t *data, size_t size);
// The text cut at the unit separator U+001F into at least `count` fields (missing ones empty).
QStringList fields(const QString &text, int count);

// Stops the run: prints what property broke, then aborts so that libFuzzer records the input.
[[noreturn]] void fail(const char *file, int line, const QString &what);

// Every key, in order, with its value written out: two bags read alike when their dumps are equal.
QString dump(const ResultBag &bag);

// The display with CR LF line ends and blanks added after every line: a reader must read it as the original.
QString withCrLfAndTrailingBlanks(const QString &display);

class SilentPresenter : public MessagePresenter {
public:
    void showScriptMessage(qint32, const QString &, const QString &) override {}
    void showMessageBox(const QString &, const QString &) override {}
};

} // namespace Fuzz

#define FUZZ_CHECK(condition, what)                                                                                    \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            ::Fuzz::fail(__FILE__, __LINE__, (what));                                                                  \
    } while (false)
