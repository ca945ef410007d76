/*
 * Loads one JSON string table per language, chooses the language and applies it to the whole
 * application. initialize() must run first: it fills the tables and then calls apply(), which
 * setLanguage() uses for later changes. Text requests, whether from text() or from Qt through
 * KeyTranslator, meet in lookup(), which tries the current language and then the fallback one. The
 * static helpers reach the registered instance and still give a usable answer when there is none.
 */
#include "localization.h"

#include "models/number_format.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QJSEngine>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

namespace lu {

namespace {

// Not owned. It turns null when the object is destroyed, so the static helpers fall back instead
// of using a dead pointer.
QPointer<Localization> g_instance;

// Joins nested keys with dots: {"home": {"title": "Hi"}} becomes "home.title" with the value "Hi".
// Values that are neither objects nor strings are skipped.
void flatten(const boost::json::object &object, const QString &prefix, QHash<QString, QString> &out)
{
    for (const auto &entry : object) {
        const QString key = prefix + QString::fromUtf8(entry.key().data(), qsizetype(entry.key().size()));
        if (entry.value().is_object())
            flatten(entry.value().as_object(), key + QLatin1Char('.'), out);
        else if (entry.value().is_string())
            out.insert(key, QString::fromUtf8(entry.value().as_string().data(),
                                              qsizetype(entry.value().as_string().size())));
    }
}

} // namespace

// The source text itself is the key; context, disambiguation and count are ignored. A null result
// tells Qt there is no translation, and it ends up showing the key.
QString KeyTranslator::translate(const char *, const char *sourceText, const char *, int) const
{
    return m_owner->lookup(QString::fromUtf8(sourceText));
}

const QStringList &Localization::supported()
{
    static const QStringList languages{QStringLiteral("en"), QStringLiteral("fa"), QStringLiteral("tr")};
    return languages;
}

Localization::Localization(QString folder, QString settingsFile, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)), m_settingsFile(std::move(settingsFile)), m_translator(this)
{
}

Localization::~Localization()
{
    // The application holds only a pointer to the translator, which is a member here, so it must
    // be taken out before this object goes.
    if (m_installed && QCoreApplication::instance())
        QCoreApplication::removeTranslator(&m_translator);
}

Localization *Localization::instance()
{
    return g_instance;
}

void Localization::setInstance(Localization *localization)
{
    g_instance = localization;
}

QString Localization::translate(const QString &key)
{
    const Localization *l10n = instance();
    return l10n ? l10n->text(key) : key;
}

QString Localization::formatInteger(qint64 value)
{
    const Localization *l10n = instance();
    return l10n ? QLocale(l10n->language()).toString(value) : formatWholeNumber(value);
}

std::unique_ptr<QSettings> Localization::openSettings() const
{
    if (m_settingsFile.isEmpty())
        return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(m_settingsFile, QSettings::IniFormat);
}

// A bad file does not stop the others: its language merely has no table, and lookups use the
// fallback. The error keeps only the last failure, and a language is applied even when the result
// is false.
bool Localization::initialize()
{
    m_tables.clear();
    m_loadError.clear();
    for (const QString &code : supported()) {
        QFile file(m_folder + QLatin1Char('/') + code + QStringLiteral(".json"));
        if (!file.open(QIODevice::ReadOnly)) {
            m_loadError = QStringLiteral("cannot read %1").arg(file.fileName());
            continue;
        }
        const QByteArray bytes = file.readAll();
        boost::system::error_code ec;
        const boost::json::value root = boost::json::parse(std::string_view(bytes.constData(), size_t(bytes.size())), ec);
        if (ec || !root.is_object()) {
            m_loadError = QStringLiteral("%1 is not a JSON object").arg(file.fileName());
            continue;
        }
        QHash<QString, QString> table;
        flatten(root.as_object(), {}, table);
        m_tables.insert(code, std::move(table));
    }

    QString code = startLanguage();
    const QString remembered = openSettings()->value(settingsKey()).toString();
    // With nothing saved the value is an empty string, which is not in the list, so the start
    // language stands.
    if (supported().contains(remembered))
        code = remembered;
    apply(code);
    return m_loadError.isEmpty();
}

// Null means the key is in neither table; hasKey(), text() and the translator rely on that. An
// entry with empty text still counts as found.
QString Localization::lookup(const QString &key) const
{
    const auto current = m_tables.constFind(m_language);
    if (current != m_tables.cend()) {
        const auto it = current->constFind(key);
        if (it != current->cend())
            return *it;
    }
    const auto fallback = m_tables.constFind(fallbackLanguage());
    if (fallback != m_tables.cend()) {
        const auto it = fallback->constFind(key);
        if (it != fallback->cend())
            return *it;
    }
    return {};
}

bool Localization::hasKey(const QString &key) const
{
    return !lookup(key).isNull();
}

QStringList Localization::keys(const QString &language) const
{
    return m_tables.value(language).keys();
}

// Reads one language without the fallback, so a key missing there gives a null string.
QString Localization::tableText(const QString &language, const QString &key) const
{
    const auto table = m_tables.constFind(language);
    return table == m_tables.cend() ? QString() : table->value(key);
}

QString Localization::text(const QString &key, const QVariantMap &args) const
{
    const QString found = lookup(key);
    return format(found.isNull() ? key : found, args);
}

QString Localization::format(const QString &text, const QVariantMap &args)
{
    if (args.isEmpty() || !text.contains(QLatin1Char('{')))
        return text;
    // One pass, so a value that itself contains "{name}" is never expanded again.
    static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    auto it = placeholder.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        const QString name = match.captured(1);
        // Leaving `last` where it is makes the next copied piece include the unknown placeholder,
        // which therefore appears unchanged.
        if (!args.contains(name))
            continue;
        // Copies the text since the previous replacement, then the value. "{a} of {b}" with a =
        // "{b}" and b = 3 gives "{b} of 3".
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += args.value(name).toString();
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

void Localization::setLanguage(const QString &code)
{
    if (!supported().contains(code))
        return;
    // Saved even when the language is already in use, so that the choice outranks the start
    // language next time.
    openSettings()->setValue(settingsKey(), code);
    if (code != m_language)
        apply(code);
}

void Localization::attachEngine(QQmlEngine *engine)
{
    m_engines.append(engine);
}

// The order matters: retranslating makes QML bindings ask for their texts again, and listeners may
// do so too, so language, number format, locale and translator must already be in place.
void Localization::apply(const QString &code)
{
    m_language = code;
    setNumberLanguage(code);
    QLocale::setDefault(QLocale(code));
    // A console application object has no layout direction, hence the cast.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        gui->setLayoutDirection(isRtl() ? Qt::RightToLeft : Qt::LeftToRight);
    if (QCoreApplication::instance()) {
        // Removed before it is installed again, so the application never lists the translator
        // twice.
        if (m_installed)
            QCoreApplication::removeTranslator(&m_translator);
        m_installed = QCoreApplication::installTranslator(&m_translator);
    }
    for (const auto &engine : std::as_const(m_engines))
        if (engine)
            engine->retranslate();
    emit languageChanged(code);
}

} // namespace lu
