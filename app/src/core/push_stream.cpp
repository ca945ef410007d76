/*
 * Decodes server-sent events and the JSON message inside them, in two separate steps.
 * SseParser::feed() collects bytes, cuts them into lines and passes these to takeLine(), which
 * builds up an event and puts it out at a blank line. PushMessage::fromJson() then reads one
 * event's data. The parser's state carries over between calls, so a line may arrive in any number
 * of pieces; restart() is needed before the bytes of a new connection.
 */
#include "push_stream.h"

#include "models/json_reader.h"

#include <boost/json/parse.hpp>

namespace lu {

namespace {

QString text(const json::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QVariant toVariant(const json::value &v)
{
    switch (v.kind()) {
    case json::kind::string: return text(v.get_string());
    case json::kind::bool_: return v.get_bool();
    case json::kind::int64: return qlonglong(v.get_int64());
    case json::kind::uint64: return qulonglong(v.get_uint64());
    case json::kind::double_: return v.get_double();
    // A valid variant holding nullptr, so a key sent as null still differs from one that was not
    // sent.
    case json::kind::null: return QVariant::fromValue(nullptr);
    case json::kind::array: return QVariantList{}; // only its kind matters: it is not a text
    case json::kind::object: return QVariantMap{};
    }
    return {};
}

} // namespace

PushMessage PushMessage::fromJson(const QByteArray &bytes, const QString &id)
{
    json::parse_options options;
    // Deeper nesting makes the parse fail, and it is reported as not JSON.
    options.max_depth = 16;
    boost::system::error_code ec;
    const json::value value = json::parse(std::string_view(bytes.constData(), size_t(bytes.size())), ec, {}, options);
    if (ec)
        throw ParseError(QString(), QStringLiteral("not JSON"));
    const json::object *object = value.if_object();
    if (!object)
        detail::throwExpected(QString(), "object");
    const JsonReader r(*object);
    PushMessage message;
    message.id = id;
    // Both parts are optional: without "notification" the optional stays empty, and without "data"
    // the map does.
    if (const json::value *part = r.find("notification")) {
        if (!part->is_object())
            detail::throwExpected(QStringLiteral("notification"), "object");
        const JsonReader n(part->get_object(), QStringLiteral("notification"));
        message.notification = Notification{n.stringOr("title", {}), n.stringOr("body", {})};
    }
    if (const json::value *data = r.find("data")) {
        if (!data->is_object())
            detail::throwExpected(QStringLiteral("data"), "object");
        for (const auto &[key, v] : data->get_object())
            message.data.insert(QString::fromUtf8(key.data(), qsizetype(key.size())), toVariant(v));
    }
    return message;
}

QList<SseParser::Event> SseParser::feed(QByteArrayView bytes, bool *ok)
{
    QList<Event> out;
    if (ok)
        *ok = true;
    m_pending.append(bytes);
    // A byte-order mark may open the stream, once.
    if (m_atStart && m_pending.size() >= 3) {
        if (m_pending.startsWith("\xEF\xBB\xBF"))
            m_pending.remove(0, 3);
        m_atStart = false;
    }
    qsizetype start = 0;
    while (true) {
        qsizetype end = start;
        while (end < m_pending.size() && m_pending[end] != '\n' && m_pending[end] != '\r')
            ++end;
        if (end == m_pending.size())
            break;
        // A lone CR at the end of what has arrived may be the first half of CRLF: wait for the next byte.
        if (m_pending[end] == '\r' && end + 1 == m_pending.size())
            break;
        takeLine(QByteArrayView(m_pending).sliced(start, end - start), out);
        start = end + 1;
        // Reading m_pending[start] stays within bounds because a CR in the last place has already
        // left the loop. "a\r\nb\n" thus gives the lines "a" and "b", with no blank line between
        // them that would end the event.
        if (m_pending[end] == '\r' && m_pending[start] == '\n')
            ++start;
    }
    // The used bytes go in one cut after the loop, since the lines handed to takeLine() are views
    // into this buffer and the indexes count from its start.
    m_pending.remove(0, start);
    // What is left is measured: the unfinished line and the data of the unfinished event, each
    // against the limit by itself. Events already completed in this call are still returned.
    if (m_pending.size() > kMaxEventBytes || m_data.size() > kMaxEventBytes) {
        m_pending.clear();
        m_data.clear();
        m_hasData = false;
        if (ok)
            *ok = false;
    }
    return out;
}

void SseParser::takeLine(QByteArrayView line, QList<Event> &out)
{
    if (line.isEmpty()) {
        // The flag, not the length of the data, decides: a bare "data:" line gives an event with
        // empty data, while a block with only an id or a type gives none.
        if (m_hasData)
            out.append({m_lastId, m_type.isEmpty() ? QStringLiteral("message") : m_type, m_data});
        m_data.clear();
        m_type.clear();
        m_hasData = false;
        return;
    }
    if (line.front() == ':')
        return; // a comment: the service's sign of life
    const qsizetype colon = line.indexOf(':');
    const QByteArrayView field = colon < 0 ? line : line.first(colon);
    // A line without a colon is a field name with an empty value. One space after the colon is
    // dropped, so "data:x" and "data: x" both give "x", and "data:  x" keeps one space.
    QByteArrayView value = colon < 0 ? QByteArrayView() : line.sliced(colon + 1);
    if (value.startsWith(' '))
        value = value.sliced(1);
    if (field == "data") {
        // Several data lines make one text: "a" and then "b" give "a\nb", with no newline at the
        // end.
        if (m_hasData)
            m_data.append('\n');
        m_data.append(value);
        m_hasData = true;
    } else if (field == "event") {
        m_type = QString::fromUtf8(value);
    } else if (field == "id") {
        // Unlike the type, the id outlives the blank line, so later events without one carry it
        // too. An empty id field clears it.
        if (!value.contains('\0'))
            m_lastId = QString::fromUtf8(value);
    }
}

void SseParser::restart()
{
    m_pending.clear();
    m_data.clear();
    m_type.clear();
    m_hasData = false;
    // Each connection may open with its own byte-order mark, so the check is armed again.
    m_atStart = true;
}

} // namespace lu
