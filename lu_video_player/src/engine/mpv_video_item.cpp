#include "mpv_video_item.h"

#include "mpv_engine.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>
#include <QRunnable>

#include <mpv/render_gl.h>

#include <utility>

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

// Below this the item is fading: an underlay cannot be blended, so it is left out.
constexpr qreal kOpaque = 0.999;

qreal effectiveOpacity(const QQuickItem *item)
{
    qreal opacity = 1;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

} // namespace

// Runs on the render thread. Owns the mpv render context, and keeps the engine's handle alive until the context is
// freed (mpv requires that order).
class MpvUnderlayRenderer
{
public:
    MpvUnderlayRenderer(MpvVideoItem *item, QQuickWindow *window) : m_window(window), m_relay(new RenderRelay)
    {
        m_relay->item = item;
        m_relay->moveToThread(item->thread());
        m_paintConnection = QObject::connect(window, &QQuickWindow::beforeRenderPassRecording, window,
                                             [this] { paint(); }, Qt::DirectConnection);
        // The window's GL context is about to go while this may still wait for the job that deletes it: the mpv
        // context goes now, while the GL context is current.
        m_invalidatedConnection = QObject::connect(window, &QQuickWindow::sceneGraphInvalidated, window,
                                                   [this] { release(); }, Qt::DirectConnection);
    }

    ~MpvUnderlayRenderer()
    {
        QObject::disconnect(m_paintConnection);
        QObject::disconnect(m_invalidatedConnection);
        release();
        m_relay->deleteLater();
    }

    MpvUnderlayRenderer(const MpvUnderlayRenderer &) = delete;
    MpvUnderlayRenderer &operator=(const MpvUnderlayRenderer &) = delete;

    // UI thread blocked.
    void synchronize(MpvVideoItem *item)
    {
        std::shared_ptr<MpvCore> core = item->core();
        if (core != m_core) {
            release();
            m_core = std::move(core);
            m_relay->engine = item->mpvEngine();
        }
        const qreal dpr = m_window->effectiveDevicePixelRatio();
        m_target = QSize(qRound(m_window->width() * dpr), qRound(m_window->height() * dpr));
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        m_rect = QRect(qRound(rect.x() * dpr), qRound(rect.y() * dpr), qRound(rect.width() * dpr),
                       qRound(rect.height() * dpr));
        m_shown = item->isVisible() && !m_rect.isEmpty() && effectiveOpacity(item) >= kOpaque;
    }

private:
    // Inside the window's render pass: after its clear, before the scene's first item.
    void paint()
    {
        if (!m_shown || m_target.isEmpty())
            return;
        m_window->beginExternalCommands();
        // The scene graph's renderer leaves its own state bound (vertex arrays, buffers, scissor), which mpv does
        // not reset: with any control on screen it would draw nothing but its black border.
        QQuickOpenGLUtils::resetOpenGLState();
        if (m_core && !m_context)
            createContext();
        QOpenGLContext *gl = QOpenGLContext::currentContext();
        if (!m_context) {
            // Black under the page until there is video.
            QOpenGLFunctions *f = gl->functions();
            f->glEnable(GL_SCISSOR_TEST);
            f->glScissor(m_rect.x(), m_target.height() - m_rect.bottom() - 1, m_rect.width(), m_rect.height());
            f->glClearColor(0, 0, 0, 1);
            f->glClear(GL_COLOR_BUFFER_BIT);
            f->glDisable(GL_SCISSOR_TEST);
        } else {
            const bool newFrame = mpv_render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME;
            mpv_opengl_fbo fbo{int(gl->defaultFramebufferObject()), m_target.width(), m_target.height(), 0};
            // The window's framebuffer has its origin at the bottom.
            int flipY = 1;
            mpv_render_param params[] = {
                {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                {MPV_RENDER_PARAM_FLIP_Y, &flipY},
                {MPV_RENDER_PARAM_INVALID, nullptr},
            };
            mpv_render_context_render(m_context, params);
            if (newFrame && !m_frameShown) {
                m_frameShown = true;
                RenderRelay *relay = m_relay;
                QMetaObject::invokeMethod(relay, [relay] {
                    if (relay->item)
                        emit relay->item->firstFrameRendered();
                }, Qt::QueuedConnection);
            }
        }
        // mpv leaves its own GL state behind; the scene graph expects its own.
        QQuickOpenGLUtils::resetOpenGLState();
        m_window->endExternalCommands();
    }

    static void onUpdate(void *self)
    {
        // Any mpv thread: ask the window for a new frame on the UI thread.
        RenderRelay *relay = static_cast<MpvUnderlayRenderer *>(self)->m_relay;
        QMetaObject::invokeMethod(relay, [relay] {
            if (relay->item && relay->item->window())
                relay->item->window()->update();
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
        mpv_render_context_set_update_callback(m_context, &MpvUnderlayRenderer::onUpdate, this);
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

    QQuickWindow *m_window;
    RenderRelay *m_relay;
    QMetaObject::Connection m_paintConnection;
    QMetaObject::Connection m_invalidatedConnection;
    std::shared_ptr<MpvCore> m_core;
    mpv_render_context *m_context = nullptr;
    QSize m_target;
    QRect m_rect;
    bool m_shown = false;
    bool m_frameShown = false;
};

namespace {

// Deletes the renderer on the render thread with the GL context current. A window that goes first deletes its
// jobs without running them; by then its scene graph is invalidated and the mpv context already freed.
class DropRenderer : public QRunnable
{
public:
    explicit DropRenderer(MpvUnderlayRenderer *renderer) : m_renderer(renderer) {}
    void run() override { m_renderer.reset(); }

private:
    std::unique_ptr<MpvUnderlayRenderer> m_renderer;
};

} // namespace

MpvVideoItem::MpvVideoItem(QQuickItem *parent) : QQuickItem(parent)
{
    // Made with a parent already in a window: no scene change reaches itemChange for that.
    if (window())
        attachWindow(window());
}

MpvVideoItem::~MpvVideoItem()
{
    if (m_engine)
        m_engine->detachSurface();
    // The base class's teardown reaches only its own releaseResources(); the window connection goes before the
    // members it reaches.
    releaseResources();
    attachWindow(nullptr);
}

void MpvVideoItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        attachWindow(value.window);
}

void MpvVideoItem::attachWindow(QQuickWindow *window)
{
    if (window == m_window && m_syncConnection)
        return;
    disconnect(m_syncConnection);
    m_window = window;
    if (window)
        m_syncConnection = connect(window, &QQuickWindow::beforeSynchronizing, this, &MpvVideoItem::synchronize,
                                   Qt::DirectConnection);
}

void MpvVideoItem::synchronize()
{
    if (!m_renderer)
        m_renderer = new MpvUnderlayRenderer(this, window());
    m_renderer->synchronize(this);
}

void MpvVideoItem::releaseResources()
{
    if (!m_renderer)
        return;
    MpvUnderlayRenderer *renderer = std::exchange(m_renderer, nullptr);
    if (!m_window) {
        // No window to run a job in: its scene graph, and the mpv context with it, are gone.
        delete renderer;
        return;
    }
    // Before the next synchronisation, so it never paints for an item that left.
    m_window->scheduleRenderJob(new DropRenderer(renderer), QQuickWindow::BeforeSynchronizingStage);
    m_window->update();
}

void MpvVideoItem::scheduleFrame()
{
    if (window())
        window()->update();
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
        connect(mpv, &MpvEngine::coreReleased, this, &MpvVideoItem::scheduleFrame);
    }
    emit engineChanged();
    scheduleFrame();
}

std::shared_ptr<MpvCore> MpvVideoItem::core() const
{
    return m_engine ? m_engine->core() : nullptr;
}

void MpvVideoItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (m_engine && newGeometry.height() != oldGeometry.height())
        m_engine->setSurfaceHeight(int(newGeometry.height()));
    scheduleFrame();
}

} // namespace lu
