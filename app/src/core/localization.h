// Interface texts by translation key, the current language and its remembered choice.
#pragma once

#include "core/holders.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QSettings;

namespace lu {

class Localization;

// Lets qsTr with a translation key in QML resolve through the JSON tables; a language switch re-evaluates
// those bindings.
class KeyTranslator : public QTranslator
{
public:
    explicit KeyTranslator(const Localization *owner) : m_owner(owner) {}
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override;
    bool isEmpty() const override { return false; }

private:
    const Localization *m_owner;
};

class Localization : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(L10n)
    QML_SINGLETON
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    Q_PROPERTY(bool rtl READ isRtl NOTIFY languageChanged)
    Q_PROPERTY(QStringList supportedLanguages READ supportedLanguages CONSTANT)

public:
    static const QStringList &supported();   // "en", "fa", "tr", in this order
    static QString startLanguage() { return QStringLiteral("fa"); }
    static QString fallbackLanguage() { return QStringLiteral("en"); }
    static QString settingsKey() { return QStringLiteral("language"); }

    // settingsFile empty: the user's preferences store.
    explicit Localization(QString folder, QString settingsFile = {}, QObject *parent = nullptr);
    ~Localization() override;

    // The application's service; set by the start-up sequence.
    static Localization *instance();
    static void setInstance(Localization *localization);
    static Localization *create(QQmlEngine *, QJSEngine *) { return qmlShared(instance()); }
    // The text of a key through the application's service; the key itself when there is none (tests, tools).
    static QString translate(const QString &key);
    // Calls `reload` whenever the interface language changes, for as long as `receiver` lives: the service answers in
    // the request's language, so whatever was loaded before is in the old one. Nothing without a service (tests).
    template<typename F>
    static void onLanguageChange(QObject *receiver, F reload)
    {
        if (Localization *l10n = instance())
            connect(l10n, &Localization::languageChanged, receiver, [reload](const QString &) { reload(); });
    }
    // A whole number with the current language's digits and grouping ("en" without a service).
    Q_INVOKABLE static QString formatInteger(qint64 value);

    // Loads the tables and the remembered language. False when a table is missing or unreadable.
    bool initialize();
    QString loadError() const { return m_loadError; }

    QString language() const { return m_language; }
    bool isRtl() const { return m_language == QLatin1String("fa"); }
    QStringList supportedLanguages() const { return supported(); }

    // The text of a key in the current language, else the fallback language, else the key itself.
    QString text(const QString &key, const QVariantMap &args = {}) const;
    bool hasKey(const QString &key) const;
    QStringList keys(const QString &language) const;
    // One table's own text, without fallback; null when that table lacks the key.
    QString tableText(const QString &language, const QString &key) const;

    Q_INVOKABLE QString t(const QString &key, const QVariantMap &args = {}) const { return text(key, args); }
    // Fills {name} placeholders of an already translated text.
    Q_INVOKABLE static QString format(const QString &text, const QVariantMap &args);

    // Switches, remembers the choice and installs the texts; unknown codes are ignored.
    Q_INVOKABLE void setLanguage(const QString &code);

    // Engines whose qsTr bindings are re-evaluated on every switch.
    void attachEngine(QQmlEngine *engine);

    // Table lookup without fallback to the key; empty when absent.
    QString lookup(const QString &key) const;

signals:
    void languageChanged(const QString &code);

private:
    void apply(const QString &code);
    std::unique_ptr<QSettings> openSettings() const;

    QString m_folder;
    QString m_settingsFile;
    QString m_language;
    QString m_loadError;
    QHash<QString, QHash<QString, QString>> m_tables;
    KeyTranslator m_translator;
    QList<QPointer<QQmlEngine>> m_engines;
    bool m_installed = false;
};

} // namespace lu
