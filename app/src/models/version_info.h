// The service's word on the current release, and how two version texts compare.
#pragma once

#include "models/json_reader.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace lu {

class VersionInfo
{
public:
    // The platforms whose download pages the record names. "linux" is this build's own.
    static const QStringList &platforms();
    // The entry of `links` this build offers.
    static QString runningPlatform();

    VersionInfo() = default;
    static VersionInfo fromJson(const json::object &object, const JsonPath &path = {});

    const QString &latestVersion() const { return m_latestVersion; }
    bool forceUpdate() const { return m_forceUpdate; }
    const std::optional<QString> &changelog() const { return m_changelog; }
    std::optional<QString> link(const QString &platform) const { return m_links.value(platform); }
    std::optional<QString> platformLink() const { return link(runningPlatform()); }

private:
    QString m_latestVersion = QStringLiteral("0.0.0");
    bool m_forceUpdate = false;
    std::optional<QString> m_changelog;
    QMap<QString, std::optional<QString>> m_links;
};

// True when `latest` is newer than `current`. Each dot-separated part compares by its digits alone, however many
// there are; parts `current` lacks count as 0, parts only `current` has are not looked at.
bool isNewerVersion(const QString &latest, const QString &current);

} // namespace lu
