#pragma once

#include "hostlib/MessagePresenter.h"

class QWidget;

// Shows the script's messages as real modal message boxes: OK only, no icon.
class MessageBoxPresenter : public MessagePresenter {
public:
    void showScriptMessage(qint32 code, const QString &title, const QString &text) override;
    void showMessageBox(const QString &title, const QString &text) override;
};
