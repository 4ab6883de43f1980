/*
 * Names each program kind's socket per folder by hashing the kind's id with the folder's canonical
 * path. The serving side raises its window and answers the single byte "1". The asking side waits
 * up to AnswerWaitMs for the connection and again for that byte.
 */
#include "instance/WindowForward.h"

#include <QCryptographicHash>
#include <QLocalSocket>

namespace {

constexpr int AnswerWaitMs = 500;

QString SocketName(const std::filesystem::path &programFolder, const ProgramKind &kind)
{
    std::error_code ignored;
    // Canonical form gives one socket name for two spellings of the same folder, such as a
    // relative path and an absolute one.
    const std::filesystem::path folder = std::filesystem::weakly_canonical(programFolder, ignored);
    const QByteArray key = QByteArray(kind.id) + '\n' + QByteArray::fromStdString(folder.string());
    // The hex digest keeps the name a fixed length and Latin-only, however long or non-Latin the
    // folder path is.
    return QStringLiteral("vellora-window-") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex());
}

} // namespace

WindowForward::WindowForward(const std::filesystem::path &programFolder, const ProgramKind &kind)
{
    const QString name = SocketName(programFolder, kind);
    // Only the holder of the folder's lock gets here, so a socket left by a
    // killed program is stale and may go.
    QLocalServer::removeServer(name);
    m_server.listen(name);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *caller = m_server.nextPendingConnection()) {
            Raise();
            caller->write("1");
            caller->disconnectFromServer();
            // Each caller socket is deleted once its disconnect finishes, not while it may still
            // be flushing the answer.
            connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
        }
    });
}

void WindowForward::Serve(QWidget *window)
{
    m_window = window;
}

void WindowForward::Raise()
{
    // m_window is a QPointer, so a window already destroyed leaves a call with nothing to raise,
    // yet the caller still gets its answer.
    if (!m_window)
        return;
    if (m_window->isMinimized())
        m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
}

bool WindowForward::Ask(const std::filesystem::path &programFolder, const ProgramKind &kind)
{
    QLocalSocket socket;
    socket.connectToServer(SocketName(programFolder, kind));
    if (!socket.waitForConnected(AnswerWaitMs))
        return false;
    return socket.waitForReadyRead(AnswerWaitMs) && socket.read(1) == "1";
}
