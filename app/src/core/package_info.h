// What the running program is: its product version as the build recorded it.
#pragma once

#include <QString>

namespace lu {

// The version text without the build number after a "+" (1.0.0 for 1.0.0+1); empty when the build recorded none.
QString packageVersion();
QString versionWithoutBuild(const QString &productVersion);

} // namespace lu
