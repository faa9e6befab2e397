#pragma once

#include <QString>
#include <exception>

// The one exception of the script: a failing call. It is thrown only by ScriptServices::RaiseError and carries a
// copy of the error that call left pending (code 0 when nothing was pending). The pending error itself lives in
// ScriptServices; handlers read it from there.
class ScriptError : public std::exception {
public:
    ScriptError(qint32 code, const QString &title, const QString &text);

    qint32 code() const { return m_code; }
    const QString &title() const { return m_title; }
    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    qint32 m_code;
    QString m_title;
    QString m_text;
    QByteArray m_what;
};
