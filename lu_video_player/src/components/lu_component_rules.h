// Rules of the player's components that decide what they show, kept where unit tests reach them.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace lu {

// Text of a speed chip: `normal` for exactly 1, otherwise the shortest decimal form with at least one
// decimal digit and an "x" (0.75x, 2.0x).
QString speedChipLabel(double speed, const QString &normal);

// The value indicator's fill (0-1) and its number (0-100). Not-a-number reads as zero.
double indicatorFraction(double value);
int indicatorPercent(double value);

// The same rules and the time format for the QML components.
class LuFormat : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Microseconds as a JS number; fractions are dropped, not-a-number and negatives read as zero.
    Q_INVOKABLE QString duration(double microseconds) const;
    Q_INVOKABLE QString speedLabel(double speed, const QString &normal) const
    {
        return speedChipLabel(speed, normal);
    }
    Q_INVOKABLE double fraction(double value) const { return indicatorFraction(value); }
    Q_INVOKABLE int percent(double value) const { return indicatorPercent(value); }
};

} // namespace lu
