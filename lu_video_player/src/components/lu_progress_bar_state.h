// What the progress bar draws and when it seeks: fractions of the track, the preview under the pointer,
// and one seek per tap or drag, on release. Times are microseconds.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace lu {

class LuProgressBarState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 position READ position WRITE setPosition NOTIFY changed)
    Q_PROPERTY(qint64 duration READ duration WRITE setDuration NOTIFY changed)
    Q_PROPERTY(qint64 buffer READ buffer WRITE setBuffer NOTIFY changed)
    Q_PROPERTY(bool dragging READ dragging NOTIFY changed)
    Q_PROPERTY(double dragFraction READ dragFraction NOTIFY changed)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY changed)
    Q_PROPERTY(double playedFraction READ playedFraction NOTIFY changed)
    Q_PROPERTY(double bufferedFraction READ bufferedFraction NOTIFY changed)
    Q_PROPERTY(qint64 previewPosition READ previewPosition NOTIFY changed)

public:
    using QObject::QObject;

    qint64 position() const { return m_position; }
    qint64 duration() const { return m_duration; }
    qint64 buffer() const { return m_buffer; }
    void setPosition(qint64 us);
    void setDuration(qint64 us);
    void setBuffer(qint64 us);

    bool dragging() const { return m_gesture != Gesture::None; }
    double dragFraction() const { return m_dragFraction; }

    // Whole milliseconds, at least 1 so that an unknown (zero) duration divides safely.
    qint64 durationMs() const;
    double playedFraction() const;
    double bufferedFraction() const;
    // Where the pointer points, in microseconds (rounded to the millisecond).
    qint64 previewPosition() const;

    // Pointer input; x from the bar's left edge, width the bar's width.
    Q_INVOKABLE void press(double x, double width);
    Q_INVOKABLE void release();
    Q_INVOKABLE void dragStart(double x, double width);
    Q_INVOKABLE void dragUpdate(double x, double width);
    Q_INVOKABLE void dragEnd();
    // The pointer was taken away (grab lost): no seek, but a started drag still reports its end.
    Q_INVOKABLE void cancel();

signals:
    void changed();
    void seek(qint64 targetUs);
    void dragStarted();
    void dragEnded();

private:
    enum class Gesture { None, Tap, Drag };
    void updateFromX(double x, double width);
    double fractionOf(qint64 us) const;

    qint64 m_position = 0;
    qint64 m_duration = 0;
    qint64 m_buffer = 0;
    Gesture m_gesture = Gesture::None;
    double m_dragFraction = 0;
};

} // namespace lu
