/*
 * Starts a private X display under Xvfb with an openbox window manager, and drives it through Run
 * with xdotool and a screenshot tool. Start must succeed before the input calls, which pass the
 * display chosen there to each child as DISPLAY. The destructor stops the window manager before
 * the server. WidgetMapFile reads a tab-separated map of widgets, items, check boxes and focus. It
 * rereads the file on every query, so each answer reflects the file at that moment, and each
 * lookup returns the first matching line.
 */
#include "tests/support/XDesk.h"

#include <QDir>
#include <functional>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

namespace {

// Displays well above the ones people and shared desks take.
constexpr int kFirstDisplay = 140;
// Inclusive: Start tries displays 140 through 199 in order.
constexpr int kLastDisplay = 199;

bool SocketExists(int display)
{
    return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display));
}

// Either the socket or the lock file alone marks a display as taken, so a server still starting or
// a stale lock both keep it out.
bool DisplayTaken(int display)
{
    return SocketExists(display) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display));
}

// The server that holds the display: the process id in its lock file.
qint64 DisplayOwner(int display)
{
    QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(display));
    // An unreadable lock gives 0, which matches no server. The lock holds the pid as text, trimmed
    // of padding before it is parsed.
    return lock.open(QIODevice::ReadOnly) ? lock.readAll().trimmed().toLongLong() : 0;
}

} // namespace

XDesk::XDesk() = default;

XDesk::~XDesk()
{
    // Stops the window manager first, then the server. Each gets 3 s after SIGTERM before it is
    // killed. Null pointers, left when Start failed early, are skipped.
    for (auto *process : {m_windowManager.get(), m_server.get()}) {
        if (process && process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(3000)) {
                process->kill();
                process->waitForFinished();
            }
        }
    }
}

bool XDesk::Start()
{
    // Each tool is checked up front, so a missing one is reported by name in m_failure instead of
    // as a failed start.
    for (const char *tool : {"Xvfb", "openbox", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            m_failure = QStringLiteral("%1 is not installed (scripts/install-packages test)").arg(QLatin1String(tool));
            return false;
        }
    }
    // Tests run side by side may pick the same free display at once: the
    // display is ours only when its lock file names our server; otherwise
    // the next one is tried.
    bool started = false;
    // The loop ends at the first display StartServer wins. Each failed attempt has already reset
    // m_server.
    for (int display = kFirstDisplay; display <= kLastDisplay && !started; ++display) {
        if (DisplayTaken(display))
            continue;
        started = StartServer(display);
    }
    if (!started) {
        m_failure = QStringLiteral("the X server did not start on a free display");
        return false;
    }
    m_windowManager = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    m_windowManager->setProcessEnvironment(environment);
    m_windowManager->setStandardOutputFile(QProcess::nullDevice());
    m_windowManager->setStandardErrorFile(QProcess::nullDevice());
    m_windowManager->start(QStringLiteral("openbox"), {});
    // Only the process start is checked here; the pause below covers openbox taking the screen.
    if (!m_windowManager->waitForStarted()) {
        m_failure = QStringLiteral("openbox did not start");
        return false;
    }
    QThread::msleep(500); // the window manager takes the screen before the first window maps
    return true;
}

bool XDesk::StartServer(int display)
{
    // Set before the display is known to be ours; a later attempt overwrites it.
    m_display = QStringLiteral(":%1").arg(display);
    m_server = std::make_unique<QProcess>();
    m_server->setStandardOutputFile(QProcess::nullDevice());
    m_server->setStandardErrorFile(QProcess::nullDevice());
    // Runs a 1600x1000 screen at 24-bit depth and does not listen on TCP.
    m_server->start(QStringLiteral("Xvfb"), {m_display, QStringLiteral("-screen"), QStringLiteral("0"),
                                            QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    // Waits up to 100 × 50 ms = 5 s for the socket, and stops early if Xvfb exits.
    for (int tries = 0; tries < 100 && !SocketExists(display); ++tries) {
        if (m_server->state() == QProcess::NotRunning)
            break;
        QThread::msleep(50);
    }
    // The display is ours only when the pid in its lock equals our server's. A server that lost
    // the race is killed and waited for before the next display is tried.
    if (SocketExists(display) && DisplayOwner(display) == m_server->processId())
        return true;
    m_server->kill();
    m_server->waitForFinished();
    m_server.reset();
    return false;
}

bool XDesk::Run(const QString &program, const QStringList &arguments) const
{
    // The child gets this desk's DISPLAY on top of the test's environment. The result is true only
    // when it exits normally with code 0 within 30 s.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void XDesk::Click(QPoint at) const
{
    // xdotool moves the pointer, waits 0.2 s, then clicks button 1.
    Run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                    QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("click"), QStringLiteral("1")});
}

void XDesk::DoubleClick(QPoint at) const
{
    // Two presses of button 1, 80 ms apart, after the same move and pause as Click.
    Run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("sleep"),
         QStringLiteral("0.2"), QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
         QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
}

void XDesk::Type(const QString &text) const
{
    // Types with 60 ms between keystrokes.
    Run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text});
}

void XDesk::Key(const QString &keys) const
{
    // keys is passed to xdotool key as a single argument.
    Run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
}

bool XDesk::Screenshot(const QString &path) const
{
    // Captures the root window into path.
    return Run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
}

// Fields after the kind: widget has class, object name, text and a rect (8 fields in all). item
// has view class, row, column, text, check state and a rect (10). check has view class, row,
// column, check state and a rect (9). focus has class and name (3). Lines of any other kind, or
// with too few fields, are dropped, and extra fields are ignored. An unreadable file gives no
// entries.
std::vector<WidgetMapFile::Entry> WidgetMapFile::Read() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<Entry> entries;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        Entry entry;
        entry.kind = f.value(0);
        // rect(4) builds a QRect from fields 4 to 7 as x, y, width and height; a non-numeric field
        // gives 0.
        auto rect = [&f](int first) {
            return QRect(f.value(first).toInt(), f.value(first + 1).toInt(), f.value(first + 2).toInt(),
                         f.value(first + 3).toInt());
        };
        if (entry.kind == QLatin1String("widget") && f.size() >= 8) {
            entry.klass = f[1];
            entry.name = f[2];
            entry.text = f[3];
            entry.rect = rect(4);
        } else if (entry.kind == QLatin1String("item") && f.size() >= 10) {
            entry.klass = f[1];
            entry.row = f[2].toInt();
            entry.column = f[3].toInt();
            entry.text = f[4];
            entry.checkState = f[5].toInt();
            entry.rect = rect(6);
        } else if (entry.kind == QLatin1String("check") && f.size() >= 9) {
            entry.klass = f[1];
            entry.row = f[2].toInt();
            entry.column = f[3].toInt();
            entry.checkState = f[4].toInt();
            entry.rect = rect(5);
        } else if (entry.kind == QLatin1String("focus") && f.size() >= 3) {
            entry.klass = f[1];
            entry.name = f[2];
        } else {
            continue;
        }
        entries.push_back(entry);
    }
    return entries;
}

namespace {

// Returns a copy of the first entry, in file order, that wanted accepts.
std::optional<WidgetMapFile::Entry> First(const std::vector<WidgetMapFile::Entry> &entries,
                                          const std::function<bool(const WidgetMapFile::Entry &)> &wanted)
{
    for (const auto &entry : entries)
        if (wanted(entry))
            return entry;
    return std::nullopt;
}

} // namespace

std::optional<WidgetMapFile::Entry> WidgetMapFile::Widget(const QString &objectName) const
{
    return First(Read(), [&](const Entry &e) { return e.kind == QLatin1String("widget") && e.name == objectName; });
}

std::optional<WidgetMapFile::Entry> WidgetMapFile::WidgetWithText(const QString &klass, const QString &text) const
{
    // The text matches by prefix, so "Print" finds a widget whose text is "Print 3 photos".
    return First(Read(), [&](const Entry &e) {
        return e.kind == QLatin1String("widget") && e.klass == klass && e.text.startsWith(text);
    });
}

std::optional<WidgetMapFile::Entry> WidgetMapFile::Item(const QString &view, const QString &text) const
{
    // Exact text match, unlike WidgetWithText. view is compared with the entry's class field.
    return First(Read(), [&](const Entry &e) { return e.kind == QLatin1String("item") && e.klass == view && e.text == text; });
}

std::optional<WidgetMapFile::Entry> WidgetMapFile::Cell(const QString &view, int row, int column) const
{
    // The same item lines, looked up by position instead of by text.
    return First(Read(), [&](const Entry &e) {
        return e.kind == QLatin1String("item") && e.klass == view && e.row == row && e.column == column;
    });
}

QString WidgetMapFile::Focus() const
{
    // The name of the first focus line, or empty when there is none or the file cannot be read.
    const auto focus = First(Read(), [](const Entry &e) { return e.kind == QLatin1String("focus"); });
    return focus ? focus->name : QString();
}

std::optional<WidgetMapFile::Entry> WidgetMapFile::CheckBox(const QString &view, int row, int column) const
{
    // Searches check lines only. Item lines carry their own check state but are not considered
    // here.
    return First(Read(), [&](const Entry &e) {
        return e.kind == QLatin1String("check") && e.klass == view && e.row == row && e.column == column;
    });
}
