#include "mpv_video_item.h"

#include "mpv_engine.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>

#include <mpv/render_gl.h>

#include <atomic>

namespace lu {

namespace {

// Lives on the UI thread and carries what the render thread learns back to the item and the engine.
class RenderRelay : public QObject
{
public:
    QPointer<MpvVideoItem> item;
    QPointer<MpvEngine> engine;
};

void *procAddress(void *, const char *name)
{
    QOpenGLContext *gl = QOpenGLContext::currentContext();
    return gl ? reinterpret_cast<void *>(gl->getProcAddress(QByteArray(name))) : nullptr;
}

// Runs on the render thread. Owns the mpv render context, and keeps the engine's handle alive until the context is
// freed (mpv requires that order).
class MpvRenderer : public QQuickFramebufferObject::Renderer
{
public:
    explicit MpvRenderer(const MpvVideoItem *item) : m_relay(new RenderRelay)
    {
        m_relay->item = const_cast<MpvVideoItem *>(item);
        m_relay->moveToThread(item->thread());
    }

    ~MpvRenderer() override
    {
        release();
        m_relay->deleteLater();
    }

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override
    {
        return new QOpenGLFramebufferObject(size);
    }

    void synchronize(QQuickFramebufferObject *fbo) override
    {
        auto *item = static_cast<MpvVideoItem *>(fbo);
        std::shared_ptr<MpvCore> core = item->core();
        if (core != m_core) {
            release();
            m_core = std::move(core);
            m_relay->engine = item->mpvEngine();
        }
    }

    void render() override
    {
        if (m_core && !m_context)
            createContext();
        QOpenGLFramebufferObject *target = framebufferObject();
        if (!m_context) {
            QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        const bool newFrame = mpv_render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME;
        mpv_opengl_fbo fbo{int(target->handle()), target->width(), target->height(), 0};
        int flipY = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(m_context, params);
        // mpv leaves its own GL state behind; the scene graph expects its own.
        QQuickOpenGLUtils::resetOpenGLState();
        if (newFrame && !m_frameShown) {
            m_frameShown = true;
            RenderRelay *relay = m_relay;
            QMetaObject::invokeMethod(relay, [relay] {
                if (relay->item)
                    emit relay->item->firstFrameRendered();
            }, Qt::QueuedConnection);
        }
    }

private:
    static void onUpdate(void *self)
    {
        // Any mpv thread: ask the item for a new frame on the UI thread.
        RenderRelay *relay = static_cast<MpvRenderer *>(self)->m_relay;
        QMetaObject::invokeMethod(relay, [relay] {
            if (relay->item)
                relay->item->update();
        }, Qt::QueuedConnection);
    }

    void createContext()
    {
        mpv_opengl_init_params gl{&procAddress, nullptr};
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (mpv_render_context_create(&m_context, m_core->handle(), params) < 0) {
            m_context = nullptr;
            m_core.reset();
            return;
        }
        mpv_render_context_set_update_callback(m_context, &MpvRenderer::onUpdate, this);
        const MpvCore *core = m_core.get();
        RenderRelay *relay = m_relay;
        QMetaObject::invokeMethod(relay, [relay, core] {
            if (relay->engine)
                relay->engine->renderContextReady(core);
        }, Qt::QueuedConnection);
    }

    void release()
    {
        if (m_context) {
            mpv_render_context_free(m_context);
            m_context = nullptr;
            const MpvCore *core = m_core.get();
            RenderRelay *relay = m_relay;
            QMetaObject::invokeMethod(relay, [relay, core] {
                if (relay->engine)
                    relay->engine->renderContextReleased(core);
            }, Qt::QueuedConnection);
        }
        // When the engine is already disposed this destroys the handle, after its render context.
        m_core.reset();
        m_frameShown = false;
    }

    RenderRelay *m_relay;
    std::shared_ptr<MpvCore> m_core;
    mpv_render_context *m_context = nullptr;
    bool m_frameShown = false;
};

} // namespace

MpvVideoItem::MpvVideoItem(QQuickItem *parent) : QQuickFramebufferObject(parent)
{
    // The render target follows the item's size in device pixels; mpv letterboxes inside it on black.
    setTextureFollowsItemSize(true);
}

MpvVideoItem::~MpvVideoItem()
{
    if (m_engine)
        m_engine->detachSurface();
}

QQuickFramebufferObject::Renderer *MpvVideoItem::createRenderer() const
{
    return new MpvRenderer(this);
}

QObject *MpvVideoItem::engine() const
{
    return m_engine.data();
}

void MpvVideoItem::setEngine(QObject *engine)
{
    auto *mpv = qobject_cast<MpvEngine *>(engine);
    if (mpv == m_engine)
        return;
    if (m_engine) {
        disconnect(m_engine, nullptr, this, nullptr);
        m_engine->detachSurface();
    }
    m_engine = mpv;
    if (mpv) {
        mpv->attachSurface();
        mpv->setSurfaceHeight(int(height()));
        connect(mpv, &MpvEngine::coreReleased, this, &QQuickItem::update);
    }
    emit engineChanged();
    update();
}

std::shared_ptr<MpvCore> MpvVideoItem::core() const
{
    return m_engine ? m_engine->core() : nullptr;
}

void MpvVideoItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickFramebufferObject::geometryChange(newGeometry, oldGeometry);
    if (m_engine && newGeometry.height() != oldGeometry.height())
        m_engine->setSurfaceHeight(int(newGeometry.height()));
}

} // namespace lu
