#pragma once

#include "hostlib/Clipboard.h"

// The system's clipboard (QGuiApplication::clipboard()), as the clipboard link reads and fills it.
class SystemClipboard : public Clipboard {
public:
    QString text() override;
    void setText(const QString &text) override;
};
