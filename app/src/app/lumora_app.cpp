/*
 * Creates state holders on demand and turns the theme and language into settings for the rest of
 * the program. A request for a holder goes by its meta-object to lookup(), which returns the
 * recorded object or makes one from the table, records it and runs its first call. start() ties
 * the change signals to buildShell(), which reads the current values afresh on each run, so the
 * signals need to carry nothing.
 */
#include "lumora_app.h"

#include "core/api_client.h"
#include "core/holders.h"
#include "core/localization.h"
#include "core/system_color_scheme.h"
#include "core/theme.h"
#include "providers/auth_provider.h"
#include "providers/browse_provider.h"
#include "providers/downloads_provider.h"
#include "providers/home_provider.h"
#include "providers/library_provider.h"
#include "providers/notification_provider.h"
#include "providers/subscription_provider.h"
#include "providers/theme_provider.h"


namespace lu {

namespace {

template<typename T>
LumoraApp::Holder entry(int order, std::function<void(T *)> first)
{
    // The table erases T; the cast back is sound because the same entry made the object.
    return {order, &T::staticMetaObject, [](QObject *parent) -> QObject * { return new T(parent); },
            [first](QObject *o) {
                if (first)
                    first(static_cast<T *>(o));
            }};
}

} // namespace

const std::vector<LumoraApp::Holder> &LumoraApp::holders()
{
    static const std::vector<Holder> table{
        entry<ThemeProvider>(1, [](ThemeProvider *p) { p->load(); }),
        entry<AuthProvider>(2, [](AuthProvider *p) { p->bootstrap(); }),
        entry<HomeProvider>(3, [](HomeProvider *p) { p->load(); }),
        // Constructing it reads the watched marks; the shell loads the lists once someone is signed in.
        entry<LibraryProvider>(4, nullptr),
        entry<BrowseProvider>(5, [](BrowseProvider *p) { p->load(); }),
        entry<SubscriptionProvider>(6, nullptr),
        // Filled and emptied by the shell with the session.
        entry<NotificationProvider>(7, nullptr),
        entry<DownloadsProvider>(8, [](DownloadsProvider *p) { p->init(); }),
    };
    return table;
}

LumoraApp::LumoraApp(QObject *parent) : QObject(parent)
{
    setHolderLookup([this](const QMetaObject &type) { return lookup(type); });
}

LumoraApp::~LumoraApp()
{
    // Detached before the deletions: m_holders still has the old pointers, so a lookup from a
    // holder's destructor could return a deleted object.
    setHolderLookup({});
    // Holders are disposed with the root, newest first.
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it)
        delete *it;
}

QObject *LumoraApp::lookup(const QMetaObject &type)
{
    if (QObject *existing = m_holders.value(&type))
        return existing;
    for (const Holder &h : holders()) {
        if (h.type != &type)
            continue;
        // Made without a parent, so the destructor's loop decides when it dies. A holder looked up
        // inside this constructor is appended first and therefore outlives this one.
        QObject *object = h.make(nullptr);
        // Recorded before the first call, so a lookup of the same type from within it finds this
        // object instead of making a second.
        m_holders.insert(&type, object);
        m_order.append(object);
        h.firstCall(object);
        return object;
    }
    qFatal("state holder %s is not registered", type.className());
    return nullptr;
}

QStringList LumoraApp::created() const
{
    QStringList names;
    for (QObject *o : m_order)
        names << QString::fromLatin1(o->metaObject()->className());
    return names;
}

void LumoraApp::start()
{
    // A second run would connect the signals again, and one change would then rebuild twice.
    if (m_started)
        return;
    m_started = true;
    auto *theme = holder<ThemeProvider>();
    connect(theme, &ThemeProvider::changed, this, &LumoraApp::buildShell);
    connect(&SystemColorScheme::instance(), &SystemColorScheme::changed, this, &LumoraApp::buildShell);
    if (Localization *l10n = Localization::instance())
        connect(l10n, &Localization::languageChanged, this, &LumoraApp::buildShell);
    SystemColorScheme::instance().start();
    // Covers whatever was loaded before the connections above existed.
    buildShell();
}

void LumoraApp::buildShell()
{
    const Localization *l10n = Localization::instance();
    const QString code = l10n ? l10n->language() : Localization::startLanguage();
    ApiClient::instance().setLocale(code);

    AppTheme &theme = AppTheme::instance();
    theme.setFontFamily(AppTheme::fontForLocale(code));
    const auto mode = holder<ThemeProvider>()->mode();
    // An explicit dark mode wins; the desktop's preference counts in system mode alone, and any
    // other mode gives false.
    const bool dark = mode == ThemeProvider::Mode::dark
        || (mode == ThemeProvider::Mode::system && SystemColorScheme::instance().prefersDark());
    theme.setDark(dark);
}

} // namespace lu
