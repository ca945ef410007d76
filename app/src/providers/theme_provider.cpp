/*
 * Holds the chosen theme mode in memory and mirrors it to the secure store as a word. The member
 * changes first and the write follows, so the interface never waits for the store.
 */
#include "theme_provider.h"


#include <QPointer>


namespace lu {

ThemeProvider::ThemeProvider(QObject *parent, SecureStore store) : QObject(parent), m_store(std::move(store)) {}

ThemeProvider::Mode ThemeProvider::modeFromStored(const std::optional<QString> &stored)
{
    if (stored == QLatin1String("light"))
        return Mode::light;
    if (stored == QLatin1String("system"))
        return Mode::system;
    return Mode::dark;
}

QString ThemeProvider::modeName(Mode mode)
{
    switch (mode) {
    case Mode::light:
        return QStringLiteral("light");
    case Mode::system:
        return QStringLiteral("system");
    case Mode::dark:
        break;
    }
    return QStringLiteral("dark");
}

QCoro::Task<> ThemeProvider::load()
{
    QPointer<ThemeProvider> self(this);
    // The coroutine works on its own copy of the store, because this object may be deleted during
    // the read; the pointer above tells afterwards whether the mode can still be set.
    const SecureStore store = m_store;
    const SecureRead read = co_await store.read(storageKey());
    if (!self || !read.ok)
        co_return;
    m_mode = modeFromStored(read.value);
    emit changed();
}

QCoro::Task<> ThemeProvider::setMode(Mode mode)
{
    m_mode = mode;
    emit changed();
    const SecureStore store = m_store;
    co_await store.write(storageKey(), modeName(mode));
}

} // namespace lu
