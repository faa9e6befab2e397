#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

// Drops the repeats of a held key in a modal box: it is answered by a new key press, never by the key the agent
// still holds down from the action that set it off (the Enter that pressed OK, say). Install it on the box and
// its children for as long as the box is open.
class HeldKeyGuard : public QObject {
public:
    using QObject::QObject;

    void guard(QWidget *box) {
        box->installEventFilter(this);
        for (QWidget *child : box->findChildren<QWidget *>())
            child->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        return event->type() == QEvent::KeyPress && static_cast<const QKeyEvent *>(event)->isAutoRepeat();
    }
};
