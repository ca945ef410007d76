// The player's log: warnings (engine errors, failed opens) by default, the rest with QT_LOGGING_RULES.
#pragma once

#include <QLoggingCategory>

namespace lu {

Q_DECLARE_LOGGING_CATEGORY(lcPlayer)

} // namespace lu
