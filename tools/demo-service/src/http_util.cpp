/*
 * Builds JSON answers from Qt strings and validation results, and reads typed values out of
 * requests. A handler collects field errors in one Validation while it parses, then sends them
 * together as a 422 or goes on to its own answer; everything sent here ends in sendJson. The range
 * functions edit the request's own range list, so they have to run before the handler returns and
 * the library applies that list.
 */
#include "http_util.h"

#include "request_parse.h"

namespace demo {

json::string js(const QString &text)
{
    QByteArray utf8 = text.toUtf8();
    return json::string(std::string_view(utf8.constData(), size_t(utf8.size())));
}

json::value jsOrNull(const std::optional<QString> &text)
{
    if (!text)
        return nullptr;
    return js(*text);
}

void sendJson(httplib::Response &res, int status, const json::value &body)
{
    res.status = status;
    res.set_content(json::serialize(body), "application/json; charset=utf-8");
}

void sendMessage(httplib::Response &res, int status, const QString &message)
{
    sendJson(res, status, json::object{{"message", js(message)}});
}

void Validation::add(const std::string &field, const QString &text)
{
    // A second text for a known field joins its entry, so entries stay in order of first failure
    // and none of them is ever without a text.
    for (auto &[name, texts] : m_errors) {
        if (name == field) {
            texts.push_back(text);
            return;
        }
    }
    m_errors.push_back({field, {text}});
}

bool Validation::has(const std::string &field) const
{
    for (const auto &entry : m_errors)
        if (entry.first == field)
            return true;
    return false;
}

void Validation::send(httplib::Response &res) const
{
    json::object errors;
    for (const auto &[name, texts] : m_errors) {
        json::array list;
        for (const auto &t : texts)
            list.push_back(js(t));
        errors[name] = std::move(list);
    }
    // The front text can be read without a check because add creates an entry together with its
    // first text.
    QString message = m_errors.empty() ? QStringLiteral("The given data was invalid.") : m_errors.front().second.front();
    sendJson(res, 422, json::object{{"message", js(message)}, {"errors", std::move(errors)}});
}

bool wantsPersian(const httplib::Request &req)
{
    return parse::persianFirst(req.get_header_value("Accept-Language"));
}

json::object bodyObject(const httplib::Request &req)
{
    return parse::jsonObject(req.body);
}

std::optional<QString> stringField(const json::object &body, std::string_view key)
{
    auto it = body.find(key);
    // A number or null under the key counts as missing, so the caller needs no type check of its
    // own.
    if (it == body.end() || !it->value().is_string())
        return std::nullopt;
    const auto &s = it->value().get_string();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::optional<long long> intParam(const httplib::Request &req, const char *key, Validation &errors)
{
    if (!req.has_param(key))
        return std::nullopt;
    const auto value = parse::integer(req.get_param_value(key));
    // Absent and malformed both return nothing; only the entry under key in errors tells them
    // apart.
    if (!value)
        errors.add(key, QStringLiteral("The %1 must be an integer.").arg(QString::fromUtf8(key)));
    return value;
}

void refuseRanges(const httplib::Request &req, httplib::Response &res, std::optional<std::uint64_t> size)
{
    // Cleared so that the library does not cut the answer below to the ranges (see acceptRanges).
    const_cast<httplib::Request &>(req).ranges.clear();
    if (size)
        res.set_header("Content-Range", "bytes */" + std::to_string(*size));
    sendMessage(res, 416, QStringLiteral("Range not satisfiable."));
}

void ignoreRanges(const httplib::Request &req)
{
    const_cast<httplib::Request &>(req).ranges.clear();
}

bool acceptRanges(const httplib::Request &req, httplib::Response &res, std::uint64_t size)
{
    // The library parsed the header into the request it hands us as const; the request itself is its own mutable
    // local, and rewriting the ranges is the only way to have it serve them checked.
    auto &ranges = const_cast<httplib::Request &>(req).ranges;
    const auto satisfiable = parse::satisfiableRanges(ranges, size);
    if (!satisfiable) {
        refuseRanges(req, res, size);
        return false;
    }
    ranges.clear();
    for (const auto &r : *satisfiable)
        ranges.emplace_back(long(r.first), long(r.last));
    return true;
}

QString capture(const httplib::Request &req, int index)
{
    // Index 0 is the whole matched path and the captures start at 1; an index past the last one
    // gives an empty string.
    if (index >= int(req.matches.size()))
        return {};
    return QString::fromStdString(req.matches[index].str());
}

} // namespace demo
