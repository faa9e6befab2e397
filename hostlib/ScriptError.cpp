/*
 * Formats the message once here, so what() only returns a pointer into m_what.
 */
#include "hostlib/ScriptError.h"

ScriptError::ScriptError(qint32 code, const QString &title, const QString &text)
    : m_code(code), m_title(title), m_text(text), m_what(QStringLiteral("%1: %2").arg(code).arg(text).toUtf8()) {}
