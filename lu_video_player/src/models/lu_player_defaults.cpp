/*
 * Returns a fresh ascending list, with normal speed, 1.0, included.
 */
#include "models/lu_player_defaults.h"

namespace lu {

QList<double> standardPlayerSpeeds()
{
    return {0.5, 0.75, 1.0, 1.25, 1.5, 2.0};
}

} // namespace lu
