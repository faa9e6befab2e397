// tarifix-farecheck: the fare check for many fares at once. JSON lines on standard input, one fare each; one JSON
// line per fare on standard output (docs/fare-check.md). The exit status is 0 unless standard input cannot be read.
#include "fare/BulkFareCheck.h"

#include <QFile>

#include <cstdio>

int main() {
    QFile in;
    QFile out;
    if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly))
        return 1;
    const bool read = BulkFareCheck::run(in, out);
    out.flush();
    // A read error ends the lines like the end of input does; the stream's error flag tells them apart.
    return read && in.error() == QFileDevice::NoError && !std::ferror(stdin) ? 0 : 1;
}
