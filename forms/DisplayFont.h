#pragma once

#include <QFont>

// The fixed-pitch font in which the forms show what the host displays: the segment list and the segment boxes of
// the fare update form, the price lines of the price line dialog. Full hinting keeps every character cell a whole
// number of pixels wide, so the columns of a list row stand under each other on every row.
QFont displayFont();
