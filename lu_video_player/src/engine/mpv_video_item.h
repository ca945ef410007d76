// The video surface: draws an MpvEngine's frames through mpv's OpenGL render API straight into the window's own
// framebuffer, after the window is cleared and before the scene is drawn over it. Drawing into a texture of our own
// and then drawing that texture again would push every pixel twice, which costs a software rasteriser a fifth to a
// third of the player's CPU. The price: the video fills the whole window, so the item must fill it too, and nothing
// opaque may lie under it in the scene (the player is the top page; the stack hides the pages under it). While the
// item is hidden or partly transparent (a page fading in or out) the video is not drawn.
#pragma once

#include "mpv_engine.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace lu {

class MpvUnderlayRenderer;

class MpvVideoItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // The engine whose video is shown (an MpvEngine; anything else shows black).
    Q_PROPERTY(QObject *engine READ engine WRITE setEngine NOTIFY engineChanged)

public:
    explicit MpvVideoItem(QQuickItem *parent = nullptr);
    ~MpvVideoItem() override;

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
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void releaseResources() override;

private:
    void attachWindow(QQuickWindow *window);
    // Render thread, UI thread blocked.
    void synchronize();
    void scheduleFrame();

    QPointer<MpvEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_syncConnection;
    // Made on the render thread at the first synchronisation; handed to a render job that deletes it when the item
    // leaves its window. Touched only on the render thread or while the UI thread is blocked, or by the UI thread
    // when it hands it over.
    MpvUnderlayRenderer *m_renderer = nullptr;
};

} // namespace lu
