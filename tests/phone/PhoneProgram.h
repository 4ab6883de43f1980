#pragma once

#include "tests/app/RunningProgram.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>

// The real companion, started in the current folder on `port` (0: any free
// one), `environment` added to its own ("NAME=value" each); Serving() waits
// for the address it prints once it serves.
class PhoneProgram final
{
public:
    explicit PhoneProgram(int port, const QStringList &environment = {});

    bool Serving();
    int Port() const { return m_port; }
    // A target on the page's address: "/KEY/" + rest.
    std::string At(const std::string &rest) const { return "/" + m_key + "/" + rest; }
    RunningProgram &Process() { return m_program; }
    QString Said();

private:
    RunningProgram m_program;
    QByteArray m_said;
    int m_port = 0;
    std::string m_key;
};
