/*
 * Checks an address first, then hands it to the opener if one is set, otherwise to the desktop, so
 * a replaced opener sees accepted addresses only.
 */
#include "core/url_launcher.h"

#include "core/log.h"

#include <QCoreApplication>
#include <QDesktopServices>

namespace lu {

UrlLauncher &UrlLauncher::instance()
{
    static UrlLauncher *launcher = new UrlLauncher(QCoreApplication::instance());
    return *launcher;
}

bool UrlLauncher::isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

bool UrlLauncher::open(const QUrl &url)
{
    if (!isWebAddress(url)) {
        qCWarning(lcApp) << "refused to open an address that is not a web page";
        return false;
    }
    if (m_opener)
        return m_opener(url);
    return QDesktopServices::openUrl(url);
}

} // namespace lu
