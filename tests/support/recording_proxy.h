// An HTTP proxy on 127.0.0.1 that writes down every request it carries: plain requests (absolute address,
// GET http://host:port/path) and tunnels (CONNECT host:port). Hosts under ".test" (a name that never resolves) are
// reached at 127.0.0.1, so a test can hand the program addresses such as http://service.lumora.test:PORT that lead
// nowhere directly: a request that bypasses the proxy fails instead of passing unnoticed. (Loopback addresses would
// not do: Qt never sends them through a proxy.) One request per connection (it answers with "Connection: close"),
// so that each one is seen.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

namespace lumora::test {

class RecordingProxy : public QObject
{
    Q_OBJECT

public:
    explicit RecordingProxy(QObject *parent = nullptr);

    quint16 port() const { return m_server.serverPort(); }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port())); }

    // Asks for these credentials ("user:password") with a 407 before carrying anything, as proxies that want a
    // password do; clients send them only when asked.
    void requireCredentials(const QByteArray &userAndPassword) { m_required = userAndPassword; }

    // What it carried: "GET http://service.lumora.test:8765/api/v1/home" or "CONNECT service.lumora.test:443", in
    // order (requests it answered with 407 are not among them).
    const QList<QString> &requests() const { return m_requests; }
    bool waitForRequests(int count, int timeoutMs = 10000);

private:
    void accept();

    QTcpServer m_server;
    QList<QString> m_requests;
    QByteArray m_required;
};

} // namespace lumora::test
