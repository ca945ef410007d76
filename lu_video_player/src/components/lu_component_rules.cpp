/*
 * Stateless conversions from raw numbers to what the components show; fill and percentage share
 * one clamp, so they agree.
 */
#include "components/lu_component_rules.h"

#include "utils/duration_format.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lu {

QString speedChipLabel(double speed, const QString &normal)
{
    if (speed == 1.0)
        return normal;
    QString text = QString::number(speed, 'f', QLocale::FloatingPointShortest);
    // The shortest form of 2.0 is "2", hence the added ".0"; infinity has no dot either but must
    // not gain one.
    if (std::isfinite(speed) && !text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text + QLatin1Char('x');
}

double indicatorFraction(double value)
{
    // Tested first because clamp would let not-a-number through.
    if (std::isnan(value))
        return 0;
    return std::clamp(value, 0.0, 1.0);
}

int indicatorPercent(double value)
{
    // Halves round up: 0.125 becomes 12.5, shown as 13.
    return static_cast<int>(std::lround(indicatorFraction(value) * 100));
}

QString LuFormat::duration(double microseconds) const
{
    // Out of qint64's range the conversion is undefined; no real duration gets there.
    constexpr double limit = 9.0e18;
    const double us = std::isnan(microseconds) ? 0 : std::clamp(microseconds, -limit, limit);
    return formatDurationUs(static_cast<qint64>(us));
}

} // namespace lu
