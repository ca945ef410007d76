// Links into the application ("lumora://..."): from the command line at start, or handed over by a second start of
// the program. Every link is outside input: only the scheme and the length are checked here, and whoever listens
// reads nothing but query values from it.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace lu {

class DeepLinks : public QObject
{
    Q_OBJECT
public:
    static DeepLinks &instance();

    static constexpr qsizetype kMaxLinkLength = 4096;
    static QString scheme() { return QStringLiteral("lumora"); }

    // The link, or an invalid URL when the text is too long, malformed or of another scheme.
    static QUrl accept(const QString &text);
    // The arguments that look like links (the scheme, any case), in order.
    static QStringList linksIn(const QStringList &arguments);

    // Hands an accepted link to the listeners; anything else is dropped.
    void deliver(const QString &text);

signals:
    void linkReceived(const QUrl &link);

private:
    explicit DeepLinks(QObject *parent) : QObject(parent) {}
};

// One running program per profile: a later start hands its links to the first and leaves, and the first comes to
// the front. The channel is a local socket inside the user's private runtime folder, open to this user only.
class InstanceChannel : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype kMaxMessageBytes = 16 * 1024;
    // A peer that has not finished a message by then is dropped: a stuck or hostile one must not hold a socket.
    static constexpr int kIdleTimeoutMs = 3000;

    enum class HandOver {
        taken,        // a running program read the message and answered
        nobody,       // no program listens on this profile
        unanswered,   // one is there but did not answer in time: it hangs
    };
    Q_ENUM(HandOver)

    // `name` empty: the channel of the current profile (the data folder decides which).
    explicit InstanceChannel(QString name = {}, QObject *parent = nullptr);
    ~InstanceChannel() override;

    static QString profileChannelName();

    // Hands the links to a running program (an empty list only asks it to come to the front).
    HandOver handOver(const QStringList &links, int timeoutMs = 3000) const;
    // Becomes the program the others hand over to. False when another one already is.
    bool listen();
    QString serverPath() const;

signals:
    void activateRequested();
    void linksReceived(const QStringList &links);

private:
    void onConnection();

    QString m_name;
    QLocalServer m_server;
    int m_idleTimeoutMs = kIdleTimeoutMs;

public:
    void setIdleTimeout(int ms) { m_idleTimeoutMs = ms; }   // tests
};

} // namespace lu
