/*
 * Runs the companion binary with "--port" and extra environment; Serving scans its accumulated
 * output for the address it prints and keeps the port and key, and Said returns everything printed
 * so far.
 */
#include "tests/phone/PhoneProgram.h"

#include <QRegularExpression>

PhoneProgram::PhoneProgram(int port, const QStringList &environment)
    : m_program(QStringLiteral(PHONE_BINARY), environment, {QStringLiteral("--port"), QString::number(port)})
{
}

bool PhoneProgram::Serving()
{
    // Group 1 is the port, group 2 the 32-hex-digit key.
    const QRegularExpression address(QStringLiteral("http://[^/]+:(\\d+)/([0-9a-f]{32})/"));
    return WaitFor([&] {
        m_said += m_program.Output();
        const QRegularExpressionMatch found = address.match(QString::fromUtf8(m_said));
        if (found.hasMatch()) {
            m_port = found.captured(1).toInt();
            m_key = found.captured(2).toStdString();
        }
        return found.hasMatch() || m_program.Ended(0);
    }, 30000) && m_port > 0;
}

QString PhoneProgram::Said()
{
    return QString::fromUtf8(m_said += m_program.Output());
}
