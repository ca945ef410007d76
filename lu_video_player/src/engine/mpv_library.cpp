/*
 * Defines libmpv's C functions inside the program itself, so code written against the mpv headers
 * links without the library. Each call passes through api(), which runs load() on first use and
 * hands out a table of function pointers, or null if loading failed. The table, the success flag
 * and the error text are written by load() alone, under one std::call_once, and are read after it.
 * That ordering lets several threads call in without a lock of their own. A failed load is final
 * for the process: later calls get the fallback values.
 */
#include "mpv_library.h"

#include <QThreadPool>

#include <mpv/client.h>
#include <mpv/render.h>

#include <dlfcn.h>

#include <mutex>

namespace {

// The list drives both the fields of Api and the symbol lookup in load(). A newly used libmpv
// function needs an entry here and a forwarder at the end; a forwarder without an entry does not
// compile, because a->name has no such field.
#define LU_MPV_FUNCTIONS(X)                                                                                            \
    X(mpv_client_api_version)                                                                                          \
    X(mpv_error_string)                                                                                                \
    X(mpv_create)                                                                                                      \
    X(mpv_initialize)                                                                                                  \
    X(mpv_terminate_destroy)                                                                                           \
    X(mpv_free_node_contents)                                                                                          \
    X(mpv_set_option_string)                                                                                           \
    X(mpv_command_async)                                                                                               \
    X(mpv_set_property_async)                                                                                          \
    X(mpv_get_property)                                                                                                \
    X(mpv_observe_property)                                                                                            \
    X(mpv_wait_event)                                                                                                  \
    X(mpv_set_wakeup_callback)                                                                                         \
    X(mpv_render_context_create)                                                                                       \
    X(mpv_render_context_set_update_callback)                                                                          \
    X(mpv_render_context_update)                                                                                       \
    X(mpv_render_context_render)                                                                                       \
    X(mpv_render_context_free)

struct Api {
// The field takes its type from the declaration in the mpv headers, so a pointer cannot drift from
// its prototype. The :: is needed because the field has the same name as the function.
#define LU_MPV_POINTER(name) decltype(&::name) name = nullptr;
    LU_MPV_FUNCTIONS(LU_MPV_POINTER)
#undef LU_MPV_POINTER
};

Api g_api;
bool g_loaded = false;
QString g_error;
std::once_flag g_once;

// Runs once, through loadMpvLibrary(). Each early return leaves g_loaded false and a reason in
// g_error.
void load()
{
    void *library = nullptr;
    // The name with the major version comes first; the plain name is tried only when that one
    // cannot be opened.
    for (const char *name : {"libmpv.so.2", "libmpv.so"}) {
        // RTLD_LOCAL keeps the library's mpv_* names out of the global scope, where the program
        // has functions of the same names. The lookups below go through the handle and so find the
        // library's own.
        if ((library = dlopen(name, RTLD_NOW | RTLD_LOCAL)))
            break;
    }
    if (!library) {
        // dlerror() describes the latest failure, so the text is about the last name tried.
        g_error = QStringLiteral("libmpv could not be loaded: %1").arg(QString::fromLocal8Bit(dlerror()));
        return;
    }
    // Filled locally and copied to g_api only after all checks pass.
    Api api;
// The return leaves load() itself, so the first missing symbol ends the loading and is the one
// named.
#define LU_MPV_RESOLVE(name)                                                                                           \
    api.name = reinterpret_cast<decltype(api.name)>(dlsym(library, #name));                                             \
    if (!api.name) {                                                                                                   \
        g_error = QStringLiteral("libmpv has no %1").arg(QLatin1String(#name));                                        \
        return;                                                                                                        \
    }
    LU_MPV_FUNCTIONS(LU_MPV_RESOLVE)
#undef LU_MPV_RESOLVE
    // The structures passed across follow the major version the program was built with.
    if ((api.mpv_client_api_version() >> 16) != (MPV_CLIENT_API_VERSION >> 16)) {
        // The major version sits above the low 16 bits: 0x20003 >> 16 is 2, so 2.3 and 2.1 match,
        // while 0x10065 gives 1 and is refused.
        g_error = QStringLiteral("libmpv speaks API %1, not %2")
                      .arg(api.mpv_client_api_version() >> 16)
                      .arg(MPV_CLIENT_API_VERSION >> 16);
        return;
    }
    g_api = api;
    g_loaded = true;
}

const Api *api()
{
    return lu::loadMpvLibrary() ? &g_api : nullptr;
}

} // namespace

namespace lu {

// Callers that arrive during the load block until it ends, then see its result. A failed load()
// still returns normally, which call_once counts as done, so nothing retries.
bool loadMpvLibrary()
{
    std::call_once(g_once, load);
    return g_loaded;
}

// Loads first, so an empty text means success and not that nothing was tried yet.
QString mpvLibraryError()
{
    loadMpvLibrary();
    return g_error;
}

void preloadMpvLibrary()
{
    QThreadPool::globalInstance()->start([] { loadMpvLibrary(); });
}

} // namespace lu

// The forwarders. Without the library, creating a player fails (a null handle) and every other call needs one.
extern "C" {

unsigned long mpv_client_api_version(void)
{
    const Api *a = api();
    return a ? a->mpv_client_api_version() : 0;
}

// Has a text of its own for the missing library, since the error codes the fallbacks return still
// have to be turned into words.
const char *mpv_error_string(int error)
{
    const Api *a = api();
    return a ? a->mpv_error_string(error) : "the video library (libmpv) is not available";
}

mpv_handle *mpv_create(void)
{
    const Api *a = api();
    return a ? a->mpv_create() : nullptr;
}

// params and args arrive with their parentheses, so they paste as a parameter list and a call. For
// void functions the fallback is void(), which makes "return void();" valid.
#define LU_MPV_FORWARD(result, name, params, args, fallback)                                                            \
    result name params                                                                                                 \
    {                                                                                                                  \
        const Api *a = api();                                                                                          \
        if (!a)                                                                                                        \
            return fallback;                                                                                           \
        return a->name args;                                                                                           \
    }

// MPV_ERROR_UNINITIALIZED is negative, so callers testing for a result below 0 treat a missing
// library like any other mpv failure.
LU_MPV_FORWARD(int, mpv_initialize, (mpv_handle * ctx), (ctx), MPV_ERROR_UNINITIALIZED)
LU_MPV_FORWARD(void, mpv_terminate_destroy, (mpv_handle * ctx), (ctx), void())
LU_MPV_FORWARD(void, mpv_free_node_contents, (mpv_node * node), (node), void())
LU_MPV_FORWARD(int, mpv_set_option_string, (mpv_handle * ctx, const char *name, const char *data), (ctx, name, data),
               MPV_ERROR_UNINITIALIZED)
LU_MPV_FORWARD(int, mpv_command_async, (mpv_handle * ctx, uint64_t reply, const char **args), (ctx, reply, args),
               MPV_ERROR_UNINITIALIZED)
LU_MPV_FORWARD(int, mpv_set_property_async,
               (mpv_handle * ctx, uint64_t reply, const char *name, mpv_format format, void *data),
               (ctx, reply, name, format, data), MPV_ERROR_UNINITIALIZED)
LU_MPV_FORWARD(int, mpv_get_property, (mpv_handle * ctx, const char *name, mpv_format format, void *data),
               (ctx, name, format, data), MPV_ERROR_UNINITIALIZED)
LU_MPV_FORWARD(int, mpv_observe_property, (mpv_handle * ctx, uint64_t reply, const char *name, mpv_format format),
               (ctx, reply, name, format), MPV_ERROR_UNINITIALIZED)
LU_MPV_FORWARD(mpv_event *, mpv_wait_event, (mpv_handle * ctx, double timeout), (ctx, timeout), nullptr)
LU_MPV_FORWARD(void, mpv_set_wakeup_callback, (mpv_handle * ctx, void (*cb)(void *d), void *d), (ctx, cb, d), void())
LU_MPV_FORWARD(int, mpv_render_context_create, (mpv_render_context * *res, mpv_handle *mpv, mpv_render_param *params),
               (res, mpv, params), MPV_ERROR_UNINITIALIZED)
LU_MPV_FORWARD(void, mpv_render_context_set_update_callback,
               (mpv_render_context * ctx, mpv_render_update_fn callback, void *callback_ctx),
               (ctx, callback, callback_ctx), void())
LU_MPV_FORWARD(uint64_t, mpv_render_context_update, (mpv_render_context * ctx), (ctx), 0)
LU_MPV_FORWARD(int, mpv_render_context_render, (mpv_render_context * ctx, mpv_render_param *params), (ctx, params),
               MPV_ERROR_UNINITIALIZED)
LU_MPV_FORWARD(void, mpv_render_context_free, (mpv_render_context * ctx), (ctx), void())

#undef LU_MPV_FORWARD
}
