#pragma once

#include <QObject>

class QKeySequence;
class QWidget;

// The desktop rule for an access key that several captions of one window share ("Fa&re:" and "&Reset"): each press
// moves the focus to the next control, in Tab order from the one that has the focus and round again, whose caption
// carries the key, and never presses a button. A box entered so is entered as by its label's key (a box that
// selects on entry selects its text). A key that only one caption carries keeps its usual meaning: a label's key
// enters its box, a button's key presses the button.
//
// The toolkit tells a shared key by the ambiguity of the shortcut event that it sends to one of the captions' owners
// (a label with a buddy, or a button); this filter, installed on every such owner of the window, takes that event and
// applies the rule instead of the toolkit's own order.
class SharedAccessKeys : public QObject {
public:
    // Applies the rule to the captions of window's controls as they are now; the filter is a child of window.
    static void install(QWidget *window);

    // The control that a press of key moves the focus to, from the window's focused control; nullptr when no
    // control that can take the focus carries it.
    static QWidget *nextCarrier(QWidget *window, const QKeySequence &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit SharedAccessKeys(QWidget *window);
    QWidget *m_window;
};
