/*
 * Splits a duration into whole hours, minutes and seconds for a label.
 */
#include "utils/duration_format.h"

namespace lu {

QString formatDuration(std::chrono::microseconds duration)
{
    const qint64 t = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(duration).count());
    const qint64 h = t / 3600;
    // Minutes past the hour: 3725 s gives 62 % 60 = 2, so the label is "1:02:05".
    const qint64 m = (t / 60) % 60;
    const qint64 s = t % 60;
    const QString ss = QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
    if (h == 0)
        return QStringLiteral("%1:%2").arg(m).arg(ss);
    return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(ss);
}

} // namespace lu
