#include "watched_store.h"

#include "core/log.h"
#include "core/signal_wait.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <qcoro/qcorotimer.h>

#include <chrono>

namespace lu {

namespace json = boost::json;

WatchedStore &WatchedStore::instance()
{
    static WatchedStore *store = new WatchedStore(QCoreApplication::instance());
    return *store;
}

WatchedStore::WatchedStore(QObject *parent) : QObject(parent) {}

WatchedStore::~WatchedStore()
{
    // A mark made just before quitting still reaches the file.
    if (m_pending)
        writeNow(*m_pending);
}

void WatchedStore::setFolder(std::optional<QString> folder)
{
    m_folder = std::move(folder);
    m_file.reset();
}

QString WatchedStore::fileNameFor(const QString &owner)
{
    if (owner.isEmpty())
        return QStringLiteral("watched.json");
    // A digest, not the address: the folder's listing names no one.
    const QByteArray digest = QCryptographicHash::hash(owner.trimmed().toLower().toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("watched-") + QString::fromLatin1(digest.toHex().left(24)) + QStringLiteral(".json");
}

void WatchedStore::setOwner(const QString &owner)
{
    if (owner == m_owner)
        return;
    if (m_pending) {
        writeNow(*m_pending);
        m_pending.reset();
        m_done = m_requested;
        emit wrote();
    }
    m_owner = owner;
    m_file.reset();
}

std::optional<QString> WatchedStore::ensureFile()
{
    if (m_file)
        return m_file;
    const QString dir = m_folder ? *m_folder : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // No folder now may mean one later: nothing is kept, the next call asks again.
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return std::nullopt;
    m_file = dir + u'/' + fileNameFor(m_owner);
    return m_file;
}

QStringList WatchedStore::parse(QByteArrayView bytes)
{
    QStringList keys;
    if (bytes.size() > kMaxFileBytes)
        return keys;
    try {
        json::parse_options options;
        options.max_depth = kMaxJsonDepth;
        boost::system::error_code ec;
        const json::value doc = json::parse(std::string_view(bytes.data(), std::size_t(bytes.size())), ec, {}, options);
        const json::array *array = ec ? nullptr : doc.if_array();
        if (!array)
            return keys;
        for (const json::value &element : *array) {
            if (const json::string *text = element.if_string())
                keys.append(QString::fromUtf8(text->data(), qsizetype(text->size())));
        }
    } catch (const std::exception &) {
        // Only allocation throws here: a file we cannot hold reads as no marks.
        keys.clear();
    }
    return keys;
}

QByteArray WatchedStore::serialize(const QStringList &keys)
{
    json::array array;
    array.reserve(std::size_t(keys.size()));
    for (const QString &key : keys) {
        const QByteArray utf8 = key.toUtf8();
        array.emplace_back(json::string(std::string_view(utf8.constData(), std::size_t(utf8.size()))));
    }
    const std::string text = json::serialize(array);
    return QByteArray(text.data(), qsizetype(text.size()));
}

// File work is synchronous on the UI thread: the file is small and nothing else touches it.
QCoro::Task<QStringList> WatchedStore::read()
{
    const std::optional<QString> path = ensureFile();
    if (!path)
        co_return QStringList{};
    // Only a regular file: a folder or a pipe under that name must neither fail nor block.
    const QFileInfo info(*path);
    if (!info.isFile() || info.size() > kMaxFileBytes)
        co_return QStringList{};
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        co_return QStringList{};
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    co_return parse(bytes);
}

void WatchedStore::writeNow(const QStringList &keys)
{
    const std::optional<QString> path = ensureFile();
    if (!path)
        return;
    try {
        const QByteArray bytes = serialize(keys);
        // A temporary file renamed over the old one: a crash mid-write leaves the old set or the new one, whole.
        QSaveFile file(*path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        if (file.write(bytes) != bytes.size()) {
            file.cancelWriting();
            return;
        }
        if (!file.commit())
            qCWarning(lcStore) << "watched marks could not be stored";
    } catch (const std::exception &) {
        // Out of memory while encoding: the file keeps its previous set.
    }
}

QCoro::Task<> WatchedStore::write(QStringList keys)
{
    QPointer<WatchedStore> self(this);
    const quint64 ticket = ++m_requested;
    // The newest set replaces one still waiting: it holds every older mark, and an older set must never land last.
    m_pending = std::move(keys);
    if (m_writing) {
        while (m_done < ticket) {
            co_await signalled(this, &WatchedStore::wrote);
            if (!self)
                co_return;
        }
        co_return;
    }
    // One write at a time: only this loop writes until nothing waits.
    m_writing = true;
    while (m_pending) {
        // Marks made in one go (a whole season, say) join one write.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!self)
            co_return;
        // Written already (the owner changed meanwhile): nothing waits.
        if (!m_pending) {
            m_writing = false;
            emit wrote();
            co_return;
        }
        const quint64 upTo = m_requested;
        const QStringList set = std::move(*m_pending);
        m_pending.reset();
        writeNow(set);
        m_done = upTo;
        // Settled before telling anyone: a waiter resumes inside the signal and may start the next write itself.
        const bool more = m_pending.has_value();
        m_writing = more;
        emit wrote();
        if (!self || !more)
            co_return;
    }
    m_writing = false;
}

QCoro::Task<> WatchedStore::settled()
{
    QPointer<WatchedStore> self(this);
    while (self && (m_writing || m_pending)) {
        co_await signalled(this, &WatchedStore::wrote);
    }
}

} // namespace lu
