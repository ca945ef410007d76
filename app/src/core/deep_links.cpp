#include "core/deep_links.h"

#include "core/log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>
#include <QStandardPaths>

namespace lu {

DeepLinks &DeepLinks::instance()
{
    static DeepLinks *links = new DeepLinks(QCoreApplication::instance());
    return *links;
}

QUrl DeepLinks::accept(const QString &text)
{
    if (text.isEmpty() || text.size() > kMaxLinkLength)
        return {};
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(scheme(), Qt::CaseInsensitive) != 0)
        return {};
    return url;
}

QStringList DeepLinks::linksIn(const QStringList &arguments)
{
    QStringList links;
    const QString prefix = scheme() + QLatin1Char(':');
    for (const QString &arg : arguments)
        if (arg.startsWith(prefix, Qt::CaseInsensitive))
            links << arg;
    return links;
}

void DeepLinks::deliver(const QString &text)
{
    const QUrl url = accept(text);
    if (!url.isValid()) {
        qCWarning(lcApp) << "ignored a link that is not one of ours (" << text.size() << "characters)";
        return;
    }
    qCDebug(lcApp).noquote() << "link received:" << url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    emit linkReceived(url);
}

namespace {

// A message is lines: "activate", then "link <text>" for each link.
QByteArray encode(const QStringList &links)
{
    QByteArray message("activate\n");
    for (const QString &link : links) {
        QString oneLine = link;
        oneLine.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        message += "link " + oneLine.toUtf8() + '\n';
    }
    return message;
}

} // namespace

InstanceChannel::InstanceChannel(QString name, QObject *parent)
    : QObject(parent), m_name(name.isEmpty() ? profileChannelName() : std::move(name))
{
    // The socket file is this user's alone; its folder is private as well.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.setMaxPendingConnections(8);
    connect(&m_server, &QLocalServer::newConnection, this, &InstanceChannel::onConnection);
}

InstanceChannel::~InstanceChannel() = default;

QString InstanceChannel::profileChannelName()
{
    const QString profile = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QByteArray hash = QCryptographicHash::hash(profile.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("lumora-") + QString::fromLatin1(hash);
}

QString InstanceChannel::serverPath() const
{
    // Qt makes the runtime folder if needed and refuses one that is not the user's own with mode 0700.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(m_name + QStringLiteral(".sock"));
}

InstanceChannel::HandOver InstanceChannel::handOver(const QStringList &links, int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(serverPath());
    if (!socket.waitForConnected(timeoutMs)) {
        // No socket, or one a crashed program left: nobody runs. Anything else means something holds the name.
        const QLocalSocket::LocalSocketError error = socket.error();
        return error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError
            ? HandOver::nobody
            : HandOver::unanswered;
    }
    QByteArray message = encode(links);
    if (message.size() > kMaxMessageBytes)
        message = encode({});
    socket.write(message);
    socket.write("end\n");
    if (!socket.waitForBytesWritten(timeoutMs))
        return HandOver::unanswered;
    // Answered once the running program has read it all.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return HandOver::unanswered;
    }
    return socket.readLine().trimmed() == "ok" ? HandOver::taken : HandOver::unanswered;
}

bool InstanceChannel::listen()
{
    const QString path = serverPath();
    // Qt puts a new socket in place over an existing one, so a running program is asked first; a socket nobody
    // answers on is what a crashed program left behind.
    if (QFileInfo::exists(path)) {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(500))
            return false;
        QLocalServer::removeServer(path);
    }
    return m_server.listen(path);
}

void InstanceChannel::onConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        // From the connection, not from the last byte: a peer dripping bytes is dropped as well.
        auto *idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, socket, &QLocalSocket::abort);
        idle->start(m_idleTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, idle] {
            buffer->append(socket->readAll());
            if (buffer->size() > kMaxMessageBytes) {
                socket->abort();
                return;
            }
            if (!buffer->endsWith("\nend\n"))
                return;
            QStringList links;
            bool activate = false;
            for (const QByteArray &line : buffer->split('\n')) {
                if (line == "activate")
                    activate = true;
                else if (line.startsWith("link "))
                    links << QString::fromUtf8(line.mid(5));
            }
            buffer->clear();
            idle->start(m_idleTimeoutMs);
            socket->write("ok\n");
            socket->flush();
            if (activate)
                emit activateRequested();
            if (!links.isEmpty())
                emit linksReceived(links);
        });
    }
}

} // namespace lu
