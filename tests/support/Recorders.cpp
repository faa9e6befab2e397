/*
 * Stores each message in call order, then hands the stored entry to the onShow hook if one is set.
 */
#include "tests/support/Recorders.h"

void RecordingPresenter::showScriptMessage(qint32 code, const QString &title, const QString &text) {
    shown.append({true, code, title, text});
    if (onShow)
        onShow(shown.last());
}

void RecordingPresenter::showMessageBox(const QString &title, const QString &text) {
    shown.append({false, 0, title, text});
    if (onShow)
        onShow(shown.last());
}
