/*
 * Wraps a PrivateCupsDaemon rooted in a fresh temporary folder and drives it with CUPS
 * command-line tools through Run. The test backend it installs is a shell script that talks to the
 * test through files under received/. The test writes the flag files fail-once-<printer>,
 * paper-out, stall and supply-<printer>, and the script consumes or polls them. Each job the
 * script finishes lands in its own folder, which ReceivedJobs reads back. The destructor thaws
 * before stopping, so a frozen daemon can act on the stop.
 */
#include "tests/support/PrivateCups.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QHostAddress>
#include <QTcpServer>
#include <QThread>

#include <csignal>
#include <fstream>

namespace {

// URI scheme of the test backend: AddQueue points queues at <scheme>:/<name>, and the script's
// discovery line names it.
const char *const kBackendScheme = "vtest";

bool WriteFile(const std::filesystem::path &path, const QString &text)
{
    std::ofstream out(path, std::ios::trunc);
    out << text.toStdString();
    return static_cast<bool>(out);
}

// A missing or unreadable file reads as empty, which ReceivedJobs takes as a job not yet finished.
QString ReadFile(const std::filesystem::path &path)
{
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// m_dir is declared before m_daemon, so the temporary folder exists before the daemon is given its
// path.
PrivateCups::PrivateCups()
    : m_dir(QDir::tempPath() + QStringLiteral("/vellora-cups-XXXXXX"))
    , m_daemon(m_dir.path().toStdString())
{
    std::filesystem::create_directories(Path("received"));
    // Opened to all users so that the backend can create job folders and remove flag files,
    // whatever user the daemon runs it as.
    std::filesystem::permissions(Path("received"), std::filesystem::perms::all);
    WriteBackend();
}

PrivateCups::~PrivateCups()
{
    Thaw();
    Stop();
}

std::filesystem::path PrivateCups::Root() const
{
    return m_daemon.Root();
}

std::filesystem::path PrivateCups::Path(const char *relative) const
{
    return Root() / relative;
}

QString PrivateCups::Server() const
{
    return m_daemon.Server();
}

void PrivateCups::UseInThisProcess() const
{
    m_daemon.UseInThisProcess();
}

// %1 is the received folder and %2 the scheme. With no arguments the script answers the daemon's
// device discovery. Otherwise its arguments are job id, user, title, copies, options and an
// optional file; without a file the data comes from standard input. A fail-once flag is checked
// before paper-out, so it wins when both are set. Exit 4 is CUPS's stop-the-queue code. The stall
// loop sits after the data is saved but before info is written.
void PrivateCups::WriteBackend()
{
    // Keeps the job's file and options under received/<job id>-<pid>, writing
    // "info" last so a reader sees finished jobs only.
    m_daemon.InstallBackend(QLatin1String(kBackendScheme), QStringLiteral(R"SH(#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'direct %2 "Unknown" "Vellora test backend"'
  exit 0
fi
out='%1'
if [ -e "$out/fail-once-$PRINTER" ]; then
  code=$(cat "$out/fail-once-$PRINTER")
  rm -f "$out/fail-once-$PRINTER"
  echo "ERROR: test backend fails with $code" >&2
  exit "$code"
fi
if [ -e "$out/paper-out" ]; then
  rm -f "$out/paper-out"
  echo "STATE: +media-empty-error" >&2
  exit 4
fi
# A folder per backend run: job ids come again after a daemon crash.
dir="$out/$1-$$"
mkdir -p "$dir"
if [ -n "$6" ]; then cat "$6"; else cat; fi > "$dir/data"
while [ -e "$out/stall" ]; do sleep 0.1; done
{
  echo "id=$1"
  echo "user=$2"
  echo "title=$3"
  echo "copies=$4"
  echo "options=$5"
  echo "printer=$PRINTER"
} > "$dir/info.tmp"
mv "$dir/info.tmp" "$dir/info"
if [ -e "$out/supply-$PRINTER" ]; then
  read left total low < "$out/supply-$PRINTER"
  left=$((left > $4 ? left - $4 : 0))
  echo "$left $total $low" > "$out/supply-$PRINTER"
  echo "ATTR: marker-names='\"4x6\"'" >&2
  echo "ATTR: marker-types=other" >&2
  echo "ATTR: marker-high-levels=100" >&2
  echo "ATTR: marker-low-levels=$low" >&2
  echo "ATTR: marker-levels=$((left * 100 / total))" >&2
  echo "ATTR: marker-message='\"$left native prints remaining on 4x6 media\"'" >&2
fi
exit 0
)SH")
                                                              .arg(QString::fromStdString(Path("received").string()),
                                                                   QLatin1String(kBackendScheme)));
}

bool PrivateCups::Start()
{
    return m_daemon.Start();
}

void PrivateCups::Stop()
{
    m_daemon.Stop();
}

bool PrivateCups::Restart()
{
    Stop();
    return Start();
}

bool PrivateCups::IsRunning() const
{
    return m_daemon.IsRunning();
}

// Sends SIGSTOP only while the daemon runs, so freezing a stopped daemon does nothing.
void PrivateCups::Freeze()
{
    if (IsRunning())
        ::kill(static_cast<pid_t>(m_daemon.ProcessId()), SIGSTOP);
}

void PrivateCups::Kill()
{
    m_daemon.Kill();
}

// The file name carries the queue name, which the script matches against $PRINTER. The script
// reads the code, deletes the file and exits with that code, so only one job of that queue fails.
void PrivateCups::FailNextJob(const QString &printer, int exitCode)
{
    WriteFile(Root() / "received" / ("fail-once-" + printer.toStdString()), QString::number(exitCode));
}

void PrivateCups::Thaw()
{
    if (IsRunning())
        ::kill(static_cast<pid_t>(m_daemon.ProcessId()), SIGCONT);
}

std::optional<QString> PrivateCups::Run(const QString &program, const QStringList &arguments) const
{
    return m_daemon.Run(program, arguments);
}

// An explicit model is tried alone, and its failure is final. Without one, the sample generic
// driver is tried first and then the cups-filters PPD. For the name Photo the device URI is
// vtest:/Photo.
bool PrivateCups::AddQueue(const QString &name, const QString &model)
{
    const QString uri = QLatin1String(kBackendScheme) + QStringLiteral(":/") + name;
    if (!model.isEmpty())
        return Run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"), uri,
                                               QStringLiteral("-m"), model})
            .has_value();
    if (Run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"), uri,
                                        QStringLiteral("-m"), QStringLiteral("drv:///sample.drv/generic.ppd")}))
        return true;
    // Without the sample driver, a PPD that cups-filters ships.
    return Run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"), uri,
                                           QStringLiteral("-m"), QStringLiteral("lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd")})
        .has_value();
}

// Listening on port 0 lets the system choose a free port. The probe is closed before the port is
// handed on, so the daemon can bind it at its next start.
int PrivateCups::ShareOnLoopback()
{
    // A port nobody listens on now.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    m_daemon.ListenOnLoopback(port);
    return port;
}

// The system's ipp backend must be borrowed into the private daemon first; without it no queue is
// added. The URI uses the other daemon's loopback port, so that daemon must already be sharing its
// queues.
bool PrivateCups::AddRemoteQueue(const QString &name, const PrivateCups &other, const QString &otherQueue)
{
    if (!m_daemon.BorrowBackend(QStringLiteral("ipp")))
        return false;
    const QString uri = QStringLiteral("ipp://127.0.0.1:%1/printers/%2").arg(other.m_daemon.LoopbackPort()).arg(otherQueue);
    return Run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"), uri})
        .has_value();
}

bool PrivateCups::DeleteQueue(const QString &name)
{
    return Run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name}).has_value();
}

bool PrivateCups::SetOption(const QString &name, const QString &key, const QString &value)
{
    // The key and value are passed to lpadmin -o as a single word.
    return Run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-o"), key + '=' + value}).has_value();
}

bool PrivateCups::SetEnabled(const QString &name, bool enabled)
{
    return Run(enabled ? QStringLiteral("cupsenable") : QStringLiteral("cupsdisable"), {name}).has_value();
}

bool PrivateCups::SetAccepting(const QString &name, bool accepting)
{
    return Run(accepting ? QStringLiteral("cupsaccept") : QStringLiteral("cupsreject"), {name}).has_value();
}

// Each option becomes its own -o argument, and the file comes last.
std::optional<int> PrivateCups::Submit(const QString &printer, const std::filesystem::path &file, const QString &title,
                                       const QStringList &options)
{
    QStringList arguments{QStringLiteral("-d"), printer, QStringLiteral("-t"), title};
    for (const QString &option : options)
        arguments << QStringLiteral("-o") << option;
    arguments << QString::fromStdString(file.string());
    const auto output = Run(QStringLiteral("lp"), arguments);
    if (!output)
        return std::nullopt;
    // "request id is NAME-12 (1 file(s))"
    const auto match = QRegularExpression(QStringLiteral("-(\\d+) \\(")).match(*output);
    // A successful lp run whose output lacks the "-N (" pattern also gives nothing.
    return match.hasMatch() ? std::optional(match.captured(1).toInt()) : std::nullopt;
}

// lp -i with -H changes the hold state of an existing job. The result is false when the tool
// fails.
bool PrivateCups::HoldJob(int id)
{
    return Run(QStringLiteral("lp"), {QStringLiteral("-i"), QString::number(id), QStringLiteral("-H"), QStringLiteral("hold")})
        .has_value();
}

bool PrivateCups::ReleaseJob(int id)
{
    return Run(QStringLiteral("lp"), {QStringLiteral("-i"), QString::number(id), QStringLiteral("-H"), QStringLiteral("resume")})
        .has_value();
}

bool PrivateCups::CancelJob(int id)
{
    return Run(QStringLiteral("cancel"), {QString::number(id)}).has_value();
}

// The script polls this empty file every 0.1 s after saving a job's data and before writing its
// info, so stalled jobs stay out of ReceivedJobs.
void PrivateCups::StallBackend(bool stall)
{
    const std::filesystem::path flag = Path("received/stall");
    if (stall)
        WriteFile(flag, {});
    else
        std::filesystem::remove(flag);
}

// Writes the three numbers on one line, as the script's read expects them. For example,
// SetSupply(p, 50, 200, 10) followed by a 2-copy job leaves 48 prints and reports a level of
// 48*100/200 = 24.
void PrivateCups::SetSupply(const QString &printer, int prints, int capacity, int lowPercent)
{
    WriteFile(Root() / "received" / ("supply-" + printer.toStdString()),
              QStringLiteral("%1 %2 %3\n").arg(prints).arg(capacity).arg(lowPercent));
}

void PrivateCups::RunOutOfPaper()
{
    // The file name carries no printer, so the next job on any queue consumes it.
    WriteFile(Path("received/paper-out"), {});
}

// Entries without a readable info file are skipped. These include jobs still arriving or stalled,
// and the flag files themselves, since a path under a plain file cannot be opened.
std::vector<PrivateCups::ReceivedJob> PrivateCups::ReceivedJobs() const
{
    std::vector<ReceivedJob> jobs;
    for (const auto &folder : std::filesystem::directory_iterator(Path("received"))) {
        const QString info = ReadFile(folder.path() / "info");
        if (info.isEmpty())
            continue;
        ReceivedJob job;
        job.file = folder.path() / "data";
        // Each line is split at its first '=' only, so an options value that contains '=' stays
        // whole.
        for (const QString &line : info.split('\n')) {
            const QString key = line.section('=', 0, 0);
            const QString value = line.section('=', 1);
            if (key == QLatin1String("id"))
                job.id = value.toInt();
            else if (key == QLatin1String("user"))
                job.user = value;
            else if (key == QLatin1String("title"))
                job.title = value;
            else if (key == QLatin1String("copies"))
                job.copies = value.toInt();
            else if (key == QLatin1String("options"))
                job.options = value;
            else if (key == QLatin1String("printer"))
                job.printer = value;
        }
        jobs.push_back(job);
    }
    // Equal ids, which can appear after the daemon crashes and restarts, keep no fixed order.
    std::sort(jobs.begin(), jobs.end(), [](const ReceivedJob &a, const ReceivedJob &b) { return a.id < b.id; });
    return jobs;
}

// Rereads the received folder every 50 ms. Returns true as soon as at least count jobs have
// finished, and false once the steady-clock deadline has passed.
bool PrivateCups::WaitForReceived(size_t count, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (ReceivedJobs().size() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QThread::msleep(50);
    }
    return true;
}
