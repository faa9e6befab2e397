#include "forms/KeystrokeFilter.h"

#include "fare/Common.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace {
constexpr int kBackspace = 8;
constexpr char32_t kLastCodePoint = 0x10FFFF;

// Keys that never count as typed characters, whatever text the platform attaches to them.
bool passesUntouched(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return true;
    default:
        return false;
    }
}

// Ctrl without Alt: Ctrl+Alt is AltGr on some keyboards and types an ordinary character.
bool controlChord(Qt::KeyboardModifiers modifiers) {
    return (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier);
}

QString textOf(int code) {
    const char32_t c = char32_t(code);
    return QString::fromUcs4(&c, 1);
}

bool isCodePoint(int code) {
    return code > 0 && char32_t(code) <= kLastCodePoint;
}
} // namespace

KeystrokeFilter::KeystrokeFilter(QLineEdit *box, Handler handler)
    : QObject(box), m_box(box), m_handler(std::move(handler)) {}

KeystrokeFilter *KeystrokeFilter::install(QLineEdit *box, Handler handler) {
    auto *filter = new KeystrokeFilter(box, std::move(handler));
    box->installEventFilter(filter);
    return filter;
}

void KeystrokeFilter::upperCaseOnly(int &keyAscii) {
    if (isCodePoint(keyAscii))
        keyAscii = int(QChar::toUpper(char32_t(keyAscii)));
}

void KeystrokeFilter::filterToSet(Common &common, int &keyAscii, const QString &set) {
    if (keyAscii == kBackspace)
        return;
    upperCaseOnly(keyAscii);
    if (!isCodePoint(keyAscii) || !common.ContainsOnly(textOf(keyAscii), set))
        keyAscii = 0;
}

bool KeystrokeFilter::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_box || m_delivering)
        return false;
    if (event->type() == QEvent::KeyPress)
        return filterKeyPress(static_cast<QKeyEvent *>(event));
    if (event->type() == QEvent::InputMethod) {
        // Characters composed by an input method arrive as a commit instead of key presses: same rule.
        auto *input = static_cast<QInputMethodEvent *>(event);
        if (input->commitString().isEmpty())
            return false;
        const Handler handler = m_handler; // the handler may end the script and with it this box
        QPointer<QLineEdit> box(m_box);
        bool changed = false;
        QString result;
        for (char32_t c : input->commitString().toUcs4()) {
            if (!box)
                return true;
            int code = int(c);
            const int offered = code;
            handler(code);
            changed = changed || code != offered;
            if (isCodePoint(code) && code != kBackspace)
                result += textOf(code);
        }
        if (!box)
            return true;
        if (!changed)
            return false;
        QInputMethodEvent replaced(input->preeditString(), input->attributes());
        replaced.setCommitString(result, input->replacementStart(), input->replacementLength());
        m_delivering = true;
        QCoreApplication::sendEvent(box, &replaced);
        if (box)
            m_delivering = false;
        return true;
    }
    return false;
}

bool KeystrokeFilter::filterKeyPress(QKeyEvent *event) {
    const int key = event->key();
    if (passesUntouched(key))
        return false;

    QList<int> codes;
    if (key == Qt::Key_Backspace) {
        codes.append(kBackspace);
    } else if (controlChord(event->modifiers())) {
        // Ctrl+A .. Ctrl+Z and Ctrl+[ .. Ctrl+_ type control codes 1 to 31; other Ctrl chords type nothing.
        if (key < Qt::Key_A || key > Qt::Key_Underscore)
            return false;
        codes.append(key - Qt::Key_At);
    } else {
        if (event->text().isEmpty())
            return false;
        for (char32_t c : event->text().toUcs4())
            codes.append(int(c));
    }

    const QList<int> offered = codes;
    const Handler handler = m_handler; // the handler may end the script and with it this box
    QPointer<QLineEdit> box(m_box);
    for (int &code : codes) {
        if (!box)
            return true;
        handler(code);
    }
    if (!box)
        return true;
    if (codes == offered)
        return false; // unchanged: the box (or the platform) handles the original event

    // Deliver what the handler made of the keystroke, as if those characters had been typed.
    Qt::KeyboardModifiers modifiers = event->modifiers();
    if (controlChord(modifiers))
        modifiers &= ~(Qt::ControlModifier | Qt::MetaModifier);
    m_delivering = true;
    for (int code : std::as_const(codes)) {
        if (code == 0 || !box)
            continue;
        if (code == kBackspace) {
            QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"),
                                event->isAutoRepeat());
            QCoreApplication::sendEvent(box, &backspace);
        } else if (isCodePoint(code)) {
            QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, modifiers, textOf(code), event->isAutoRepeat());
            QCoreApplication::sendEvent(box, &typed);
        }
    }
    if (box)
        m_delivering = false;
    event->accept();
    return true;
}
