// One logging category per area. Below warnings they are off unless QT_LOGGING_RULES turns them on,
// e.g. QT_LOGGING_RULES="lumora.api.debug=true". Never log a token, password or code.
#pragma once

#include <QLoggingCategory>

namespace lu {

Q_DECLARE_LOGGING_CATEGORY(lcApi)      // lumora.api: requests and their failures
Q_DECLARE_LOGGING_CATEGORY(lcImages)   // lumora.images: the poster cache
Q_DECLARE_LOGGING_CATEGORY(lcStore)    // lumora.store: keyring, JSON cache, local files
Q_DECLARE_LOGGING_CATEGORY(lcHome)     // lumora.home: the home feed
Q_DECLARE_LOGGING_CATEGORY(lcNav)      // lumora.nav: routes and the navigator
Q_DECLARE_LOGGING_CATEGORY(lcApp)      // lumora.app: start-up, theme, language
Q_DECLARE_LOGGING_CATEGORY(lcAuth)     // lumora.auth: the session (never its token)
Q_DECLARE_LOGGING_CATEGORY(lcPush)     // lumora.push: the push channel and its notifications
Q_DECLARE_LOGGING_CATEGORY(lcUser)     // lumora.user: the signed-in user's library and notifications

} // namespace lu
