// Small helpers shared by the route handlers: JSON answers, errors, language and query parsing.
#pragma once

#include "words.h"

#include <boost/json.hpp>
#include <httplib.h>

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace demo {

namespace json = boost::json;

json::string js(const QString &text);
json::value jsOrNull(const std::optional<QString> &text);

void sendJson(httplib::Response &res, int status, const json::value &body);
void sendMessage(httplib::Response &res, int status, const QString &message);

// Field → texts, in the order the fields were checked (clients show the first one).
class Validation
{
public:
    void add(const std::string &field, const QString &text);
    bool empty() const { return m_errors.empty(); }
    bool has(const std::string &field) const;
    // 422 with "message" (the first text) and "errors".
    void send(httplib::Response &res) const;

private:
    std::vector<std::pair<std::string, std::vector<QString>>> m_errors;
};

// Persian unless the request's first language tag asks for another language.
bool wantsPersian(const httplib::Request &req);
inline QString pick(const httplib::Request &req, const Text &text) { return text.in(wantsPersian(req)); }

// A request body as a JSON object; absent, empty or not an object gives an empty object.
json::object bodyObject(const httplib::Request &req);
// A string member, or nothing when missing or of another type.
std::optional<QString> stringField(const json::object &body, std::string_view key);

// An integer query parameter: nothing when absent, an error entry when it is not a whole number.
std::optional<long long> intParam(const httplib::Request &req, const char *key, Validation &errors);

// Checks the request's byte ranges against a body of size bytes: too many or none satisfiable answers 416 and
// gives false; otherwise the ranges are clamped to the body for the HTTP library, which serves them unchecked.
bool acceptRanges(const httplib::Request &req, httplib::Response &res, std::uint64_t size);
// Answers 416 (with the body's size when known) and keeps the library from applying the ranges to that answer.
void refuseRanges(const httplib::Request &req, httplib::Response &res, std::optional<std::uint64_t> size);

// For answers without ranges (a stream of unknown length): the library would otherwise call the whole answer a 206.
void ignoreRanges(const httplib::Request &req);

// A path capture as text (the server has already percent-decoded it).
QString capture(const httplib::Request &req, int index);

} // namespace demo
