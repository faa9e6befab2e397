/*
 * Forwards text to and from Qt's clipboard, which needs a running QGuiApplication.
 */
#include "forms/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

QString SystemClipboard::text() {
    return QGuiApplication::clipboard()->text();
}

void SystemClipboard::setText(const QString &text) {
    QGuiApplication::clipboard()->setText(text);
}
