#include "http_util.h"

#include <charconv>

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
    QString message = m_errors.empty() ? QStringLiteral("The given data was invalid.") : m_errors.front().second.front();
    sendJson(res, 422, json::object{{"message", js(message)}, {"errors", std::move(errors)}});
}

bool wantsPersian(const httplib::Request &req)
{
    std::string header = req.get_header_value("Accept-Language");
    auto end = header.find_first_of(",;-_ ");
    std::string first = header.substr(0, end);
    for (auto &c : first)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return first.empty() || first == "fa";
}

json::object bodyObject(const httplib::Request &req)
{
    if (req.body.empty())
        return {};
    boost::system::error_code ec;
    json::value v = json::parse(req.body, ec);
    if (ec || !v.is_object())
        return {};
    return v.as_object();
}

std::optional<QString> stringField(const json::object &body, std::string_view key)
{
    auto it = body.find(key);
    if (it == body.end() || !it->value().is_string())
        return std::nullopt;
    const auto &s = it->value().get_string();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::optional<long long> intParam(const httplib::Request &req, const char *key, Validation &errors)
{
    if (!req.has_param(key))
        return std::nullopt;
    std::string raw = req.get_param_value(key);
    long long value = 0;
    auto [ptr, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), value);
    if (raw.empty() || ec != std::errc() || ptr != raw.data() + raw.size()) {
        errors.add(key, QStringLiteral("The %1 must be an integer.").arg(QString::fromUtf8(key)));
        return std::nullopt;
    }
    return value;
}

QString capture(const httplib::Request &req, int index)
{
    if (index >= int(req.matches.size()))
        return {};
    return QString::fromStdString(req.matches[index].str());
}

} // namespace demo
