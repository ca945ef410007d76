/*
 * Reads typed values out of a parsed JSON object and reports mismatches as a ParseError naming the
 * path. The opt methods go through find, which folds a missing key and null into nullptr, and they
 * throw on a wrong type; intOr, numberOr, stringOr and boolOr add a fallback for absence alone.
 * Reading moves a cursor inside the reader, even through const methods, so one reader must not be
 * used from two threads at once.
 */
#include "models/json_reader.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lu {

// m_what is built by message(), which reads the other two members, so it must stay declared after
// them. Building the bytes here lets what() hand out a pointer without allocating.
ParseError::ParseError(QString path, QString problem)
    : m_path(std::move(path)), m_problem(std::move(problem)), m_what(message().toUtf8())
{
}

QString ParseError::message() const
{
    return m_path.isEmpty() ? m_problem : m_path + QStringLiteral(": ") + m_problem;
}

QString JsonPath::toString() const
{
    // Only the root has no parent, so the recursion ends there. From the root "data", element 3
    // and then key "year" give "data[3]" and "data[3].year"; under an empty root a key stands
    // alone, without a leading dot.
    if (!m_parent)
        return m_root;
    const QString parent = m_parent->toString();
    if (m_index >= 0)
        return parent + QLatin1Char('[') + QString::number(m_index) + QLatin1Char(']');
    const QString name = QString::fromUtf8(m_key.data(), qsizetype(m_key.size()));
    return parent.isEmpty() ? name : parent + QLatin1Char('.') + name;
}

namespace detail {

void throwExpected(const JsonPath &path, const char *what)
{
    throw ParseError(path.toString(), QStringLiteral("expected ") + QLatin1String(what));
}

} // namespace detail

QString shortenedText(const QString &text, qsizetype max)
{
    if (text.size() <= max)
        return text;
    if (max <= 0)
        return {};
    // Never between the halves of a surrogate pair or a letter and its marks. The finder reads only the start: its
    // work grows with the text it is given.
    const QStringView head = QStringView(text).left(max + 16);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, head);
    // One unit is kept for the ellipsis. With max 10 the cut starts at 9; if that falls between a
    // letter and its accent at 8 and 9, it moves back to 8 and the result has 9 units.
    finder.setPosition(max - 1);
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    return text.left(std::max<qsizetype>(finder.position(), 0)) + QChar(0x2026);
}

QString shortenedText(std::string_view utf8, qsizetype max)
{
    // Every UTF-16 unit takes at least one byte and at most three, so this many bytes always hold more than max
    // units; a sequence cut at the end decodes to a replacement that falls in the part cut away.
    const std::size_t enough = std::size_t(max) * 3 + 4;
    if (utf8.size() > enough)
        utf8 = utf8.substr(0, enough);
    return shortenedText(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())), max);
}

JsonReader::JsonReader(const json::object &object, const JsonPath &path) : m_object(object), m_path(path) {}

const json::value *JsonReader::find(std::string_view key) const
{
    const json::key_value_pair *entry = nullptr;
    // Tries the entry after the last one found before doing a lookup. For an object written as id,
    // title, year and read in that order, each read hits at once; a key out of order costs a
    // lookup and moves the cursor behind it, and a missing key leaves the cursor where it was.
    if (m_next < m_object.size() && m_object.begin()[m_next].key() == key) {
        entry = m_object.begin() + m_next;
    } else if (const auto it = m_object.find(key); it != m_object.end()) {
        entry = &*it;
    }
    if (!entry)
        return nullptr;
    // Set before the null test, so a null entry still moves the cursor on and the next key is
    // found directly.
    m_next = std::size_t(entry - m_object.begin()) + 1;
    return entry->value().is_null() ? nullptr : &entry->value();
}

void JsonReader::fail(std::string_view key, const QString &problem) const
{
    throw ParseError(childPath(key).toString(), problem);
}

qint64 JsonReader::requiredInt(std::string_view key) const
{
    // Missing and null both end in the failure below; a value of the wrong type has already thrown
    // inside optInt.
    if (std::optional<qint64> value = optInt(key))
        return *value;
    fail(key, QStringLiteral("missing required integer"));
}

std::optional<qint64> JsonReader::optInt(std::string_view key) const
{
    const json::value *value = find(key);
    if (!value)
        return std::nullopt;
    // A number written as 5.0 is stored as a double, so it fails as "expected integer" even though
    // its value is whole.
    if (const std::int64_t *i = value->if_int64())
        return qint64(*i);
    if (value->is_uint64()) // only values above INT64_MAX are stored as uint64
        fail(key, QStringLiteral("integer out of range"));
    detail::throwExpected(childPath(key), "integer");
}

qint64 JsonReader::intOr(std::string_view key, qint64 fallback) const
{
    return optInt(key).value_or(fallback);
}

std::optional<double> JsonReader::optNumber(std::string_view key) const
{
    const json::value *value = find(key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        detail::throwExpected(childPath(key), "number");
    // Integers are accepted too; those beyond 2^53 may be rounded to the nearest double.
    return value->to_number<double>();
}

double JsonReader::numberOr(std::string_view key, double fallback) const
{
    return optNumber(key).value_or(fallback);
}

qint64 JsonReader::truncate(double value, qint64 fallbackForNaN)
{
    if (std::isnan(value))
        return fallbackForNaN;
    // 2^63 is exact as a double; anything at or beyond either end would overflow the cast.
    constexpr double limit = 9223372036854775808.0;
    // The upper test includes the limit because 2^63 itself does not fit, while the lower one
    // leaves out -2^63, which is exactly the smallest qint64. In between, 2.9 gives 2 and -2.9
    // gives -2.
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value < -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(value); // the cast drops the fraction toward zero
}

qint64 JsonReader::truncatedOr(std::string_view key, qint64 fallback) const
{
    const json::value *value = find(key);
    if (!value)
        return fallback;
    // Unlike optInt, a large integer is clamped: 9223372036854775808 reads as 9223372036854775807.
    // The fallback covers absence and NaN, not a wrong type, which throws.
    switch (value->kind()) {
    case json::kind::int64:
        return value->get_int64();
    case json::kind::uint64:
        return value->get_uint64() > std::uint64_t(std::numeric_limits<qint64>::max())
                   ? std::numeric_limits<qint64>::max()
                   : qint64(value->get_uint64());
    case json::kind::double_:
        return truncate(value->get_double(), fallback);
    default:
        detail::throwExpected(childPath(key), "number");
    }
}

std::optional<QString> JsonReader::optString(std::string_view key, qsizetype maxChars) const
{
    const json::value *value = find(key);
    if (!value)
        return std::nullopt;
    if (const json::string *s = value->if_string())
        return shortenedText(std::string_view(s->data(), s->size()), maxChars);
    detail::throwExpected(childPath(key), "string");
}

QString JsonReader::stringOr(std::string_view key, const QString &fallback, qsizetype maxChars) const
{
    std::optional<QString> value = optString(key, maxChars);
    // An empty string counts as present and is returned as it is, not replaced by the fallback.
    return value ? *std::move(value) : fallback;
}

std::optional<bool> JsonReader::optBool(std::string_view key) const
{
    const json::value *value = find(key);
    if (!value)
        return std::nullopt;
    if (const bool *b = value->if_bool())
        return *b;
    detail::throwExpected(childPath(key), "boolean");
}

bool JsonReader::boolOr(std::string_view key, bool fallback) const
{
    return optBool(key).value_or(fallback);
}

const json::object *JsonReader::objectIfObject(std::string_view key) const
{
    const json::value *value = find(key);
    return value ? value->if_object() : nullptr;
}

void JsonReader::checkObjectType(std::string_view key) const
{
    const json::value *value = find(key);
    // Null passes like a missing key, since find returns nullptr for both.
    if (value && !value->is_object())
        detail::throwExpected(childPath(key), "object");
}

void JsonReader::checkString(std::string_view key) const
{
    (void)optString(key);
}

void JsonReader::checkBool(std::string_view key) const
{
    (void)optBool(key);
}

void JsonReader::checkNumber(std::string_view key) const
{
    (void)optNumber(key);
}

// Works on the parent directly, without a reader. The returned reference points into parent, so it
// holds only while parent lives unchanged.
const json::object &requiredObject(const json::object &parent, std::string_view key, const JsonPath &parentPath)
{
    const json::value *value = parent.if_contains(key);
    if (!value || value->is_null())
        throw ParseError(parentPath.child(key).toString(), QStringLiteral("missing required object"));
    if (const json::object *object = value->if_object())
        return *object;
    detail::throwExpected(parentPath.child(key), "object");
}

} // namespace lu
