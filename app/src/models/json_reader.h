// The reading rules every record follows, implemented once: missing and null are the same, each key has
// one JSON type, integers are told from other numbers, and a failure names the JSON path it happened at.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <exception>
#include <optional>
#include <string_view>

namespace lu {

namespace json = boost::json;

// A record that cannot be read. The message is "<path>: <problem>", e.g. "data[3].year: expected integer".
class ParseError : public std::exception
{
public:
    ParseError(QString path, QString problem);

    QString path() const { return m_path; }
    QString problem() const { return m_problem; }
    QString message() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_path;
    QString m_problem;
    QByteArray m_what;
};

// Where a value sits in an answer ("data[3].genres[0].name"). While records are read it is a chain of links on the
// stack, spelled out only when a value fails: answers nearly always read cleanly, and building the text of every
// path up front cost a third of a feed's allocations.
class JsonPath
{
public:
    JsonPath() = default;
    JsonPath(QString root) : m_root(std::move(root)) {}
    JsonPath(const char *root) : m_root(QString::fromUtf8(root)) {}

    // Both point at this path: they are for reading below it while it lives, never to be kept.
    JsonPath child(std::string_view key) const { return JsonPath(this, key, -1); }
    JsonPath element(qsizetype index) const { return JsonPath(this, {}, index); }

    QString toString() const;

private:
    JsonPath(const JsonPath *parent, std::string_view key, qsizetype index)
        : m_parent(parent), m_key(key), m_index(index)
    {
    }

    const JsonPath *m_parent = nullptr;
    std::string_view m_key;
    qsizetype m_index = -1;
    QString m_root;
};

// Names, titles, addresses: far beyond any real one.
inline constexpr qsizetype kMaxShortText = 4096;
// Overviews, biographies, comments, messages.
inline constexpr qsizetype kMaxLongText = 32768;

// The text cut to at most max characters at a character's boundary, the last one an ellipsis; shorter texts as
// they are. Only the start of a long text is looked at.
QString shortenedText(const QString &text, qsizetype max);
// The same for UTF-8, converting only what is kept.
QString shortenedText(std::string_view utf8, qsizetype max);

// Reads the keys of one object. `path` is where the object sits in the answer ("" at the top).
class JsonReader
{
public:
    JsonReader(const json::object &object, const JsonPath &path = {});
    JsonReader(json::object &&, const JsonPath & = {}) = delete; // keeps a reference: never to a temporary

    const json::object &object() const { return m_object; }
    const JsonPath &path() const { return m_path; }
    // Refers to this reader's path: for reading below it while the reader lives.
    JsonPath childPath(std::string_view key) const { return m_path.child(key); }

    // The value under `key`, or nullptr when it is missing or null.
    const json::value *find(std::string_view key) const;

    // Integers are numbers written without fraction or exponent. Values above the int64 range fail with
    // "integer out of range" rather than being clamped: an id that silently changes is worse than a failed answer.
    qint64 requiredInt(std::string_view key) const;
    std::optional<qint64> optInt(std::string_view key) const;
    qint64 intOr(std::string_view key, qint64 fallback) const;

    std::optional<double> optNumber(std::string_view key) const;
    double numberOr(std::string_view key, double fallback) const;
    // Any number with its fraction dropped. Values beyond int64 (including infinities) clamp to its ends;
    // NaN, which no parsed text produces, reads as the fallback.
    qint64 truncatedOr(std::string_view key, qint64 fallback) const;
    static qint64 truncate(double value, qint64 fallbackForNaN);

    // Texts longer than maxChars are cut (see shortenedText): one oversized field must not cost the program
    // gigabytes in every view that lays it out, nor keep doing so from the offline copy.
    QString stringOr(std::string_view key, const QString &fallback, qsizetype maxChars = kMaxShortText) const;
    std::optional<QString> optString(std::string_view key, qsizetype maxChars = kMaxShortText) const;

    bool boolOr(std::string_view key, bool fallback) const;
    std::optional<bool> optBool(std::string_view key) const;

    // "Object if object": anything but an object is ignored, never an error.
    const json::object *objectIfObject(std::string_view key) const;

    // Keys that are accepted and type-checked but not kept.
    void checkObjectType(std::string_view key) const; // present and not an object -> error
    void checkString(std::string_view key) const;
    void checkBool(std::string_view key) const;
    void checkNumber(std::string_view key) const;

    // Missing or null gives an empty list; anything but a list of objects is an error.
    template<typename T>
    QList<T> list(std::string_view key) const;

    [[noreturn]] void fail(std::string_view key, const QString &problem) const;

private:
    const json::object &m_object;
    JsonPath m_path;
    // Where the next key is looked for first: records read their keys mostly in the order the service writes
    // them, and looking each key up in the object was the largest single cost of reading a feed.
    mutable std::size_t m_next = 0;
};

namespace detail {
[[noreturn]] void throwExpected(const JsonPath &path, const char *what);
}

// Text for a request body, in UTF-8.
inline json::string jsonString(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return json::string(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

template<typename T>
QList<T> strictList(const json::value *value, const JsonPath &path)
{
    QList<T> result;
    if (!value || value->is_null())
        return result;
    const json::array *array = value->if_array();
    if (!array)
        detail::throwExpected(path, "list");
    result.reserve(qsizetype(array->size()));
    for (std::size_t i = 0; i < array->size(); ++i) {
        const JsonPath elementPath = path.element(qsizetype(i));
        const json::object *element = (*array)[i].if_object();
        if (!element)
            detail::throwExpected(elementPath, "object");
        result.append(T::fromJson(*element, elementPath));
    }
    return result;
}

// Lists of titles in catalogue answers: whatever is not an object is left out, but an object that cannot be
// read still fails the answer. Paths keep the original index so they point at the element in the answer.
template<typename T>
QList<T> lenientList(const json::value *value, const JsonPath &path)
{
    QList<T> result;
    const json::array *array = value ? value->if_array() : nullptr;
    if (!array)
        return result;
    result.reserve(qsizetype(array->size()));
    for (std::size_t i = 0; i < array->size(); ++i) {
        if (const json::object *element = (*array)[i].if_object())
            result.append(T::fromJson(*element, path.element(qsizetype(i))));
    }
    return result;
}

const json::object &requiredObject(const json::object &parent, std::string_view key, const JsonPath &parentPath);

// The QML side of records: an absent member is an invalid QVariant (undefined in QML), lists are lists of gadgets.
template<typename T>
QVariant optionalVariant(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

template<typename T>
QVariantList variantList(const QList<T> &values)
{
    QVariantList result;
    result.reserve(values.size());
    for (const T &value : values)
        result.append(QVariant::fromValue(value));
    return result;
}

template<typename T>
QList<T> JsonReader::list(std::string_view key) const
{
    return strictList<T>(find(key), childPath(key));
}

} // namespace lu
