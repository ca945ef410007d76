/*
 * Cuts the recorded version at its first "+", so text without one passes through whole, only
 * trimmed.
 */
#include "core/package_info.h"

namespace lu {

QString versionWithoutBuild(const QString &productVersion)
{
    return productVersion.section(QLatin1Char('+'), 0, 0).trimmed();
}

QString packageVersion()
{
#ifdef LUMORA_PRODUCT_VERSION
    return versionWithoutBuild(QStringLiteral(LUMORA_PRODUCT_VERSION));
#else
    return {};
#endif
}

} // namespace lu
