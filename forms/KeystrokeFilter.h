#pragma once

#include <QObject>
#include <QString>
#include <functional>

class Common;
class QKeyEvent;
class QLineEdit;

// The keystroke hook of a text box. Every character typed into the box is first offered to a handler as its
// character code (Backspace as 8, Ctrl+letter as its control code: Ctrl+C 3, Ctrl+V 22, Ctrl+X 24); the handler
// may replace the code, or discard the keystroke by setting it to 0. The box then receives the resulting
// character through its ordinary key handling, so its maximum length, read-only state, selection replacement
// and undo keep working; a discarded keystroke never reaches it. Keys that type nothing (arrows, Home, End,
// Delete, page keys, modifiers alone, function keys) and Enter, Esc and Tab pass untouched, so Enter and Esc
// still reach the dialog's default and cancel buttons. A code the handler leaves unchanged lets the original
// key event through unchanged, so the platform's own Ctrl+C, Ctrl+V and Ctrl+X work in boxes that keep them.
class KeystrokeFilter : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(int &keyAscii)>;

    // Installs a hook on box (the hook is owned by the box). The handler runs on every typed character.
    static KeystrokeFilter *install(QLineEdit *box, Handler handler);

    // The two standard rules of the forms' boxes.
    // Upper-case-only boxes: the platform's upper-casing of the character; every code accepted, none discarded.
    static void upperCaseOnly(int &keyAscii);
    // Filtered boxes: Backspace passes; every other character is upper-cased and discarded (set to 0) unless
    // it is in set (Common::ContainsOnly). Control characters, the clipboard keys included, are discarded.
    static void filterToSet(Common &common, int &keyAscii, const QString &set);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeystrokeFilter(QLineEdit *box, Handler handler);
    bool filterKeyPress(QKeyEvent *event);

    QLineEdit *m_box;
    Handler m_handler;
    bool m_delivering = false;
};
