#pragma once

#include "fare/FareUpdateView.h"

#include <QHash>

// The fare update form's boxes as plain data, for logic tests without a window.
struct FakeFareView : FareUpdateView {
    QHash<FareBox, QString> texts;
    QHash<FareBox, quint32> colours;
    int rows = 0;
    bool okEnabled = false;
    int okCalls = 0;

    QString boxText(FareBox box) const override { return texts.value(box); }
    void setBoxColour(FareBox box, quint32 colour) override { colours[box] = colour; }
    quint32 boxColour(FareBox box) const override { return colours.value(box, 0xFFFFFF); }
    int segmentRowCount() const override { return rows; }
    void setOKEnabled(bool enabled) override {
        okEnabled = enabled;
        ++okCalls;
    }
};
