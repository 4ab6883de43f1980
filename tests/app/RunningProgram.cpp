/*
 * Starts a program of the build as a child process for tests. It runs in the current directory
 * with the offscreen Qt platform and any extra environment variables, its output and errors merged
 * into one channel. The destructor kills it if it is still running. Free helpers read a file
 * whole, name today's log file, poll a condition while the event loop runs, and build the
 * environment for printing to a private CUPS server.
 */
#include "tests/app/RunningProgram.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTest>

#include <filesystem>

RunningProgram::RunningProgram(const QStringList &extra, const QStringList &arguments)
    : RunningProgram(QStringLiteral(VELLORA_BINARY), extra, arguments)
{
}

RunningProgram::RunningProgram(const QString &program, const QStringList &extra, const QStringList &arguments)
{
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    // Relative paths such as Config/ then resolve in the test's program folder.
    m_process.setWorkingDirectory(QString::fromStdString(std::filesystem::current_path().string()));
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString &variable : extra)
        env.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    m_process.setProcessEnvironment(env);
    m_process.start();
    m_process.waitForStarted();
}

RunningProgram::~RunningProgram()
{
    Kill();
}

void RunningProgram::Kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished();
}

bool RunningProgram::Ended(int timeoutMs)
{
    return WaitFor([this] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
}

bool RunningProgram::Crashed() const
{
    // Checks the state first, because exitStatus describes only a finished process.
    return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::CrashExit;
}

int RunningProgram::ExitCode() const
{
    return m_process.exitCode();
}

qint64 RunningProgram::Pid() const
{
    return m_process.processId();
}

QByteArray RunningProgram::Output()
{
    // Each call returns only what arrived since the previous call.
    return m_process.readAll();
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, just like an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString TodaysLog()
{
    return QStringLiteral("Config/LOG/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
        + QStringLiteral(".ini");
}

bool WaitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        // The condition is tested before the clock, so it runs at least once even with a zero
        // timeout.
        if (clock.elapsed() > timeoutMs)
            return false;
        // qWait keeps processing events, so this process's own sockets and timers move on while
        // polling.
        QTest::qWait(100);
    }
    return true;
}

QStringList OnPrivateCups(const QString &cupsServer)
{
    return {QStringLiteral("CUPS_SERVER=") + cupsServer, QStringLiteral("VELLORA_PAUSE_SCALE=0.05")};
}
