// The root: the lazy registry of state holders every page shares, and the shell's inputs (theme, language).
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

namespace lu {

class LumoraApp : public QObject
{
    Q_OBJECT
public:
    // One entry per state holder, in the order the root provides them.
    struct Holder {
        int order;
        const QMetaObject *type;
        std::function<QObject *(QObject *parent)> make;
        std::function<void(QObject *)> firstCall;
    };
    static const std::vector<Holder> &holders();

    // Installs itself as the holders' lookup (core/holders.h) until it is destroyed.
    explicit LumoraApp(QObject *parent = nullptr);
    ~LumoraApp() override;

    // Creates the holder on first lookup and gives it its first call there.
    template<typename T>
    T *holder()
    {
        return static_cast<T *>(lookup(T::staticMetaObject));
    }
    QObject *lookup(const QMetaObject &type);
    // Class names of the holders created so far, in creation order.
    QStringList created() const;

    // Connects the shell to the theme holder, the desktop's scheme and the language, and builds it once.
    void start();
    // Applies the current language and theme mode: request language, font, brightness.
    void buildShell();

private:
    QHash<const QMetaObject *, QObject *> m_holders;
    QList<QObject *> m_order;
    bool m_started = false;
};

} // namespace lu
