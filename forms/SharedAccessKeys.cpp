#include "forms/SharedAccessKeys.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QLabel>
#include <QShortcutEvent>
#include <QWidget>

#include <algorithm>

namespace {
// The control that a caption's access key leads to: a label's buddy, or the button itself.
QWidget *carrierOf(QObject *owner) {
    if (auto *label = qobject_cast<QLabel *>(owner))
        return label->buddy();
    return qobject_cast<QAbstractButton *>(owner);
}

QString captionOf(QObject *owner) {
    if (auto *label = qobject_cast<QLabel *>(owner))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(owner))
        return button->text();
    return {};
}

bool takesFocusNow(const QWidget *control, const QWidget *window) {
    return control->isEnabled() && control->isVisibleTo(window) && (control->focusPolicy() & Qt::TabFocus);
}

// Whether control's own caption, or the caption of a label whose buddy it is, carries key.
bool carries(const QWidget *window, QWidget *control, const QKeySequence &key) {
    if (auto *button = qobject_cast<QAbstractButton *>(control);
        button && QKeySequence::mnemonic(button->text()) == key)
        return true;
    const QList<QLabel *> labels = window->findChildren<QLabel *>();
    return std::any_of(labels.cbegin(), labels.cend(), [&](const QLabel *label) {
        return label->buddy() == control && QKeySequence::mnemonic(label->text()) == key;
    });
}
} // namespace

SharedAccessKeys::SharedAccessKeys(QWidget *window) : QObject(window), m_window(window) {}

void SharedAccessKeys::install(QWidget *window) {
    auto *rule = new SharedAccessKeys(window);
    for (QWidget *child : window->findChildren<QWidget *>()) {
        if (carrierOf(child) && !QKeySequence::mnemonic(captionOf(child)).isEmpty())
            child->installEventFilter(rule);
    }
}

QWidget *SharedAccessKeys::nextCarrier(QWidget *window, const QKeySequence &key) {
    QWidget *from = window->focusWidget() ? window->focusWidget() : window;
    // The Tab order is the focus chain; it runs round through every widget of the window, the window included.
    for (QWidget *w = from->nextInFocusChain(); w; w = w->nextInFocusChain()) {
        if (w->window() == window && takesFocusNow(w, window) && carries(window, w, key))
            return w;
        if (w == from)
            break;
    }
    return nullptr;
}

bool SharedAccessKeys::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::Shortcut)
        return QObject::eventFilter(watched, event);
    const auto *shortcut = static_cast<QShortcutEvent *>(event);
    if (!shortcut->isAmbiguous())
        return QObject::eventFilter(watched, event);
    if (QWidget *next = nextCarrier(m_window, shortcut->key())) {
        next->setFocus(Qt::ShortcutFocusReason);
        m_window->setAttribute(Qt::WA_KeyboardFocusChange);
    }
    return true; // a shared key never presses a button
}
