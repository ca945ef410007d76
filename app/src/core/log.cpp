/*
 * Defines the categories that log.h declares, each with warning as its default threshold, so
 * qCDebug output such as a failed page load's cause stays hidden until a logging rule enables it.
 */
#include "log.h"

namespace lu {

Q_LOGGING_CATEGORY(lcApi, "lumora.api", QtWarningMsg)
Q_LOGGING_CATEGORY(lcImages, "lumora.images", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStore, "lumora.store", QtWarningMsg)
Q_LOGGING_CATEGORY(lcHome, "lumora.home", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNav, "lumora.nav", QtWarningMsg)
Q_LOGGING_CATEGORY(lcApp, "lumora.app", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAuth, "lumora.auth", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPush, "lumora.push", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUser, "lumora.user", QtWarningMsg)

} // namespace lu
