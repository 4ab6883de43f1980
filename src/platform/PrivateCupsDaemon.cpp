/*
 * Runs cupsd as a child process confined to one folder. The constructor builds the folder tree,
 * links the system's helper folders into bin and writes both configuration files. ListenOnLoopback
 * rewrites those files, so port changes must come before Start. Start launches cupsd in the
 * foreground and polls lpstat until it answers, while Stop, Kill and the destructor end it. Run
 * and UseInThisProcess point CUPS clients at the daemon's socket under the root.
 */
#include "platform/PrivateCupsDaemon.h"

#include <QThread>

#include <fstream>
#include <sstream>
#include <vector>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// The system's CUPS helpers that the private daemon borrows.
const char *const kBorrowedHelpers[] = {"filter", "cgi-bin", "daemon", "driver", "monitor", "notifier"};

// Truncates any earlier file; false when the stream failed to open or to write.
bool WriteFile(const std::filesystem::path &path, const QString &text)
{
    std::ofstream out(path, std::ios::trunc);
    out << text.toStdString();
    return static_cast<bool>(out);
}

} // namespace

PrivateCupsDaemon::PrivateCupsDaemon(std::filesystem::path root)
    : m_root(std::move(root))
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(m_root, error);
    // The daemon's helpers run as its unprivileged user and must reach the folders.
    fs::permissions(m_root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                                | fs::perms::others_read | fs::perms::others_exec,
                    error);
    for (const char *folder : {"etc", "etc/ppd", "spool", "spool/tmp", "cache", "state", "log", "bin", "bin/backend"})
        fs::create_directories(Path(folder), error);
    for (const char *helper : kBorrowedHelpers) {
        const fs::path system = fs::path("/usr/lib/cups") / helper;
        // symlink_status sees an existing link, even a dangling one, so a link already there is
        // left as it is. Helpers the system lacks get no link.
        if (fs::exists(system) && !fs::exists(fs::symlink_status(Path("bin") / helper)))
            fs::create_directory_symlink(system, Path("bin") / helper, error);
    }
    WriteConfiguration();
}

PrivateCupsDaemon::~PrivateCupsDaemon()
{
    // A daemon left stopped by SIGSTOP would not act on Stop's SIGTERM until continued, so it is
    // continued first.
    if (IsRunning())
        ::kill(static_cast<pid_t>(m_daemon.processId()), SIGCONT);
    Stop();
}

QString PrivateCupsDaemon::Server() const
{
    return QString::fromStdString(Path("cups.sock").string());
}

void PrivateCupsDaemon::UseInThisProcess() const
{
    qputenv("CUPS_SERVER", Server().toUtf8());
    // libcups run as root reads a local daemon's PPDs from its server root.
    qputenv("CUPS_SERVERROOT", QString::fromStdString(Path("etc").string()).toUtf8());
}

void PrivateCupsDaemon::WriteConfiguration()
{
    const QString root = QString::fromStdString(m_root.string());
    // With no port set, the configuration listens only on the socket under the root.
    const QString network = m_port > 0 ? QStringLiteral("Listen 127.0.0.1:%1\n").arg(m_port) : QString();
    // MaxJobs 0 lifts cupsd's job count limit, and PreserveJobHistory keeps finished jobs listed
    // after they end.
    WriteFile(Path("etc/cupsd.conf"), network + QStringLiteral(R"(Listen %1/cups.sock
LogLevel warn
Browsing Off
WebInterface No
DefaultAuthType None
MaxJobs 0
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
)")
                                          .arg(root));
    // Every folder cupsd writes to sits under the root; data and documents come from the system's
    // CUPS install.
    WriteFile(Path("etc/cups-files.conf"), QStringLiteral(R"(ServerRoot %1/etc
RequestRoot %1/spool
TempDir %1/spool/tmp
CacheDir %1/cache
StateDir %1/state
ServerBin %1/bin
DataDir /usr/share/cups
DocumentRoot /usr/share/cups/doc-root
AccessLog %1/log/access_log
ErrorLog %1/log/error_log
PageLog %1/log/page_log
FileDevice No
Sandboxing Relaxed
)")
                                                .arg(root));
}

void PrivateCupsDaemon::ListenOnLoopback(int port)
{
    m_port = port;
    // The files are rewritten at once, but a running cupsd reads them only when started again.
    WriteConfiguration();
}

bool PrivateCupsDaemon::BorrowBackend(const QString &scheme)
{
    const std::filesystem::path system = std::filesystem::path("/usr/lib/cups/backend") / scheme.toStdString();
    const std::filesystem::path own = Path("bin/backend") / scheme.toStdString();
    std::error_code error;
    // The link is made only when nothing is at that path. exists then follows the link, so a link
    // to a backend the system lacks yields false.
    if (!std::filesystem::exists(std::filesystem::symlink_status(own)))
        std::filesystem::create_symlink(system, own, error);
    return std::filesystem::exists(own);
}

bool PrivateCupsDaemon::InstallBackend(const QString &scheme, const QString &script)
{
    const std::filesystem::path backend = Path("bin/backend") / scheme.toStdString();
    if (!WriteFile(backend, script))
        return false;
    // Mode 0700 makes cupsd run it as root.
    std::error_code error;
    std::filesystem::permissions(backend, std::filesystem::perms::owner_all, error);
    return !error;
}

bool PrivateCupsDaemon::Start()
{
    if (IsRunning())
        return true;
    m_daemon.setProgram(QStringLiteral("/usr/sbin/cupsd"));
    // -f keeps cupsd in the foreground, so the process QProcess tracks is the daemon itself, which
    // Stop, Kill and IsRunning rely on.
    m_daemon.setArguments({QStringLiteral("-f"), QStringLiteral("-c"), QString::fromStdString(Path("etc/cupsd.conf").string()),
                           QStringLiteral("-s"), QString::fromStdString(Path("etc/cups-files.conf").string())});
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The daemon must not outlive us, even when we are killed.
    const pid_t parent = ::getpid();
    m_daemon.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal would come, so the child
        // leaves at once.
        if (::getppid() != parent)
            ::_exit(1);
    });
    m_daemon.start();
    if (!m_daemon.waitForStarted(5000))
        return false;
    // Polls up to 100 times at 50 ms, about five seconds, and gives up early when cupsd exits.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (Run(QStringLiteral("lpstat"), {QStringLiteral("-r")}).value_or(QString()).contains(QStringLiteral("is running")))
            return true;
        if (!IsRunning())
            return false;
        QThread::msleep(50);
    }
    return false;
}

void PrivateCupsDaemon::Stop()
{
    if (!IsRunning())
        return;
    m_daemon.terminate();
    // SIGTERM goes first, with ten seconds to finish; SIGKILL follows only when the daemon has not
    // finished.
    if (!m_daemon.waitForFinished(10000)) {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

namespace {

// The processes whose parent is `parent`, from /proc.
std::vector<pid_t> ChildrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Only numeric entries of /proc are processes. A process gone before its stat is read
        // gives an empty line, which has no ')' and is skipped below.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // "pid (command) state ppid ...": the command may hold blanks and brackets.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent)
            children.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return children;
}

// Stops `root` and its descendants first (so none starts another), then kills them all.
void KillTree(pid_t root)
{
    std::vector<pid_t> tree{root};
    // Indexed rather than iterated, because push_back below grows the list while it is walked
    // breadth first.
    for (size_t at = 0; at < tree.size(); ++at) {
        ::kill(tree[at], SIGSTOP);
        for (const pid_t child : ChildrenOf(tree[at]))
            tree.push_back(child);
    }
    for (const pid_t pid : tree)
        ::kill(pid, SIGKILL);
}

} // namespace

void PrivateCupsDaemon::Kill()
{
    if (!IsRunning())
        return;
    KillTree(static_cast<pid_t>(m_daemon.processId()));
    // Waits so that QProcess reaps the killed daemon and IsRunning turns false.
    m_daemon.waitForFinished(5000);
}

bool PrivateCupsDaemon::IsRunning() const
{
    return m_daemon.state() != QProcess::NotRunning;
}

qint64 PrivateCupsDaemon::ProcessId() const
{
    return m_daemon.processId();
}

std::optional<QString> PrivateCupsDaemon::Run(const QString &program, const QStringList &arguments) const
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CUPS_SERVER"), Server());
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    // A timeout after 15 seconds, a crash or a nonzero exit code all count as failure, and the
    // tool's standard error is logged.
    if (!tool.waitForFinished(15000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), tool.readAllStandardError().constData());
        return std::nullopt;
    }
    return QString::fromUtf8(tool.readAllStandardOutput());
}
