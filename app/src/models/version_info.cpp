/*
 * Reads the service's release record and compares dotted version texts. fromJson looks up one link
 * for each name in platforms(), and runningPlatform() picks the name this build uses from the same
 * set. isNewerVersion walks the parts from the left, reducing each to its digits before
 * compareParts orders them.
 */
#include "models/version_info.h"

namespace lu {

namespace {

// The part's digits without leading zeros: "" is 0. Kept as text so that no part is too long to compare.
QString digitsOf(QStringView part)
{
    // Other characters are dropped and not treated as an end: "v1" gives "1", and "10-beta2" gives
    // "102".
    QString digits;
    for (QChar c : part)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    qsizetype zeros = 0;
    while (zeros < digits.size() && digits.at(zeros) == QLatin1Char('0'))
        ++zeros;
    return digits.mid(zeros);
}

// Needs parts without leading zeros, as digitsOf returns them. Then the longer one is the larger
// number, so "10" beats "9", and for equal lengths text order is number order.
int compareParts(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

} // namespace

const QStringList &VersionInfo::platforms()
{
    // These names serve both as keys in the JSON links and as keys of m_links, so
    // runningPlatform() must return one of them.
    static const QStringList names{QStringLiteral("android"), QStringLiteral("ios"), QStringLiteral("windows"),
                                   QStringLiteral("mac"), QStringLiteral("linux")};
    return names;
}

QString VersionInfo::runningPlatform()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("mac");
#else
    return QStringLiteral("linux");
#endif
}

VersionInfo VersionInfo::fromJson(const json::object &object, const JsonPath &path)
{
    const JsonReader r(object, path);
    VersionInfo info;
    info.m_latestVersion = r.stringOr("latest_version", QStringLiteral("0.0.0"));
    info.m_forceUpdate = r.boolOr("force_update", false);
    info.m_changelog = r.optString("changelog", kMaxLongText);
    r.checkObjectType("links");
    const json::object *links = r.objectIfObject("links");
    for (const QString &platform : platforms()) {
        std::optional<QString> link;
        if (links) {
            // Held in a named variable because the string_view only points into its bytes.
            const QByteArray key = platform.toLatin1();
            link = JsonReader(*links, r.childPath("links")).optString(std::string_view(key.constData(), size_t(key.size())));
        }
        // Inserted even without a link, so every platform has an entry; link() gives nullopt for
        // an empty entry and for an unknown name alike.
        info.m_links.insert(platform, link);
    }
    return info;
}

bool isNewerVersion(const QString &latest, const QString &current)
{
    const QStringList latestParts = latest.split(QLatin1Char('.'));
    const QStringList currentParts = current.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < latestParts.size(); ++i) {
        const QString c = i < currentParts.size() ? digitsOf(currentParts.at(i)) : QString();
        const int order = compareParts(digitsOf(latestParts.at(i)), c);
        // The first part that differs decides: 1.10 is newer than 1.9, and 2.0 than 1.9 without a
        // look at the second part. 1.2.0 against 1.2 finds no difference and gives false.
        if (order != 0)
            return order > 0;
    }
    return false;
}

} // namespace lu
