/*
 * Defines the category object behind the header's declaration, once for the program.
 */
#include "utils/player_log.h"

namespace lu {

Q_LOGGING_CATEGORY(lcPlayer, "lumora.player", QtWarningMsg)

} // namespace lu
