// The video surface: draws an MpvEngine's frames into the scene through mpv's OpenGL render API.
#pragma once

#include "mpv_engine.h"

#include <QPointer>
#include <QQuickFramebufferObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace lu {

class MpvVideoItem : public QQuickFramebufferObject
{
    Q_OBJECT
    QML_ELEMENT
    // The engine whose video is shown (an MpvEngine; anything else shows black).
    Q_PROPERTY(QObject *engine READ engine WRITE setEngine NOTIFY engineChanged)

public:
    explicit MpvVideoItem(QQuickItem *parent = nullptr);
    ~MpvVideoItem() override;

    Renderer *createRenderer() const override;

    QObject *engine() const;
    void setEngine(QObject *engine);

    // Render thread, while the UI thread is blocked in the scene graph's synchronisation.
    std::shared_ptr<MpvCore> core() const;
    MpvEngine *mpvEngine() const { return m_engine; }

signals:
    void engineChanged();
    // The first video frame this surface received has been drawn.
    void firstFrameRendered();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QPointer<MpvEngine> m_engine;
};

} // namespace lu
