/*
 * Collects a client's request head, checks its credentials, notes the request, then dials the
 * target and joins the two sockets. accept() parses in a readyRead handler that lives only until
 * the head is complete; after that pipe() moves the bytes and ends the pair. Plain requests are
 * rewritten for the server behind, while CONNECT becomes a raw tunnel. Signals drive all of it, so
 * a test must keep the event loop turning, as waitForRequests() does.
 */
#include "recording_proxy.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <utility>

namespace lumora::test {

namespace {

// Carries bytes both ways until either side closes; both sockets go with the pair.
void pipe(QTcpSocket *client, QTcpSocket *upstream)
{
    // Each handler has the other socket as its context object, so Qt drops the connection when
    // that socket is destroyed and the lambda never writes to a deleted one.
    QObject::connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] { upstream->write(client->readAll()); });
    QObject::connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
    const auto close = [client, upstream] {
        // The server may close right behind its last bytes, so what is still unread goes to the
        // client before the disconnect.
        if (upstream->bytesAvailable())
            client->write(upstream->readAll());
        client->disconnectFromHost();
        upstream->disconnectFromHost();
        client->deleteLater();
        upstream->deleteLater();
    };
    QObject::connect(client, &QTcpSocket::disconnected, upstream, close);
    QObject::connect(upstream, &QTcpSocket::disconnected, client, close);
}

// The test's made-up hosts land on the address its servers listen on; nothing else is reached from a test.
QHostAddress targetOf(const QString &host)
{
    // A name such as service.lumora.test gives loopback; any other, localhost included, gives a
    // null address, so the dial fails and the client gets the 502.
    if (host.endsWith(QLatin1String(".test"), Qt::CaseInsensitive))
        return QHostAddress(QHostAddress::LocalHost);
    return QHostAddress();
}

} // namespace

RecordingProxy::RecordingProxy(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &RecordingProxy::accept);
    // Port 0 lets the system pick a free port, which port() and url() read back.
    m_server.listen(QHostAddress::LocalHost, 0);
}

bool RecordingProxy::waitForRequests(int count, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (m_requests.size() < count && timer.elapsed() < timeoutMs)
        QTest::qWait(20);
    return m_requests.size() >= count;
}

void RecordingProxy::accept()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        // Shared with the handler because a head can arrive over several readyRead signals, and
        // because the connection handle is filled in only after connect() has taken the lambda.
        auto head = std::make_shared<QByteArray>();
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(client, &QTcpSocket::readyRead, this, [this, client, head, connection] {
            head->append(client->readAll());
            const qsizetype end = head->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // The head is parsed once; this also empties the handle, which the disconnected
            // handler below tests.
            disconnect(*connection);
            const QByteArray rest = head->mid(end + 4);
            QList<QByteArray> lines = head->left(end).split('\n');
            for (QByteArray &line : lines)
                line = line.trimmed();
            const QList<QByteArray> request = lines.takeFirst().split(' ');
            if (request.size() != 3) {
                client->disconnectFromHost();
                return;
            }
            QByteArray credentials;
            QList<QByteArray> forwarded;
            for (const QByteArray &line : std::as_const(lines)) {
                const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
                if (name == "proxy-authorization")
                    credentials = line.mid(line.indexOf(':') + 1).trimmed();
                else if (name != "proxy-connection" && name != "connection" && name != "keep-alive")
                    forwarded << line;
            }
            if (!m_required.isEmpty() && credentials != "Basic " + m_required.toBase64()) {
                client->write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"test\"\r\n"
                              "Content-Length: 0\r\nConnection: close\r\n\r\n");
                client->disconnectFromHost();
                return;
            }
            const QByteArray method = request.at(0);
            m_requests << QString::fromLatin1(method + ' ' + request.at(1));

            auto *upstream = new QTcpSocket(this);
            client->setParent(this);
            if (method == "CONNECT") {
                // The leading slashes make QUrl read host:port as an authority; without them the
                // host would pass for a scheme.
                const QUrl target(QStringLiteral("//") + QString::fromLatin1(request.at(1)));
                connect(upstream, &QTcpSocket::connected, client, [client, upstream, rest] {
                    // Sent only once the target is reached, so a failed dial can still be answered
                    // with 502.
                    client->write("HTTP/1.1 200 Connection established\r\n\r\n");
                    if (!rest.isEmpty())
                        upstream->write(rest);
                    pipe(client, upstream);
                });
                upstream->connectToHost(targetOf(target.host()), quint16(target.port(443)));
            } else {
                const QUrl target(QString::fromLatin1(request.at(1)));
                QByteArray path = target.path(QUrl::FullyEncoded).toLatin1();
                if (path.isEmpty())
                    path = "/";
                if (target.hasQuery())
                    path += '?' + target.query(QUrl::FullyEncoded).toLatin1();
                // The absolute address shrinks to path and query: path /a with query b=1 gives GET
                // /a?b=1 HTTP/1.1.
                QByteArray out = method + ' ' + path + ' ' + request.at(2) + "\r\n";
                for (const QByteArray &line : std::as_const(forwarded))
                    out += line + "\r\n";
                // The client's own connection headers were left out above, so this one stands
                // alone. It asks the server to close after its answer, and that close ends the
                // pair. The rest holds body bytes that came along with the head.
                out += "Connection: close\r\n\r\n" + rest;
                connect(upstream, &QTcpSocket::connected, client, [client, upstream, out] {
                    upstream->write(out);
                    pipe(client, upstream);
                });
                upstream->connectToHost(targetOf(target.host()), quint16(target.port(80)));
            }
            connect(upstream, &QTcpSocket::errorOccurred, client, [client, upstream] {
                // An error is also signalled when a connected server closes; only a failed dial
                // leaves the socket unconnected here.
                if (upstream->state() != QAbstractSocket::UnconnectedState)
                    return;
                client->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                client->disconnectFromHost();
            });
        });
        connect(client, &QTcpSocket::disconnected, client, [client, connection] {
            // Still valid only if the head never completed: such a client has no pipe to delete
            // it.
            if (*connection)
                client->deleteLater();
        });
    }
}

} // namespace lumora::test
