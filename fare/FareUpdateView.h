#pragma once

#include <QString>

// The boxes of the fare update form, as the logic of module Common reads and colours them. The form implements
// this; tests hand in a plain struct.
enum class FareBox {
    Segment,
    FareBasis,
    TicketDes,
    NVB,
    NVA,
    BG,
    Fare,
    FareIdentifier,
    Equiv,
    SegRel,
    PassRel,
    Taxes,
    FareCalc,
};

class FareUpdateView {
public:
    virtual ~FareUpdateView() = default;

    virtual QString boxText(FareBox box) const = 0;
    // colour: a Windows colour value (0x00BBGGRR), as the colour constants give it.
    virtual void setBoxColour(FareBox box, quint32 colour) = 0;
    virtual quint32 boxColour(FareBox box) const = 0;
    // Number of rows of the segment list.
    virtual int segmentRowCount() const = 0;
    virtual void setOKEnabled(bool enabled) = 0;
};

// The price line dialog, as SelectPriceLine reads it.
class PriceLineView {
public:
    virtual ~PriceLineView() = default;
    virtual QString fareItemText() const = 0;
    virtual void focusFareItem() = 0;
};

// Red, green and blue of a Windows colour value.
inline int colourRed(quint32 colour) {
    return int(colour & 0xFF);
}
inline int colourGreen(quint32 colour) {
    return int((colour >> 8) & 0xFF);
}
inline int colourBlue(quint32 colour) {
    return int((colour >> 16) & 0xFF);
}
