/*
 * Keeps one fixed table of shell actions, each with a translation key and its portable key
 * sequences, and turns sequences into names a person can read. The table is built on first use and
 * shared by entries() and sequences(), so both give the same rows. Naming runs on a separate path:
 * keyNames() splits a sequence into modifiers and key, keyCodeNames() turns the key into portable
 * text, and keyName() translates that text or localises its digits.
 */
#include "core/shell_keys.h"

#include "core/localization.h"

#include <QCoreApplication>
#include <QHash>
#include <QKeySequence>
#include <QVariantMap>

namespace lu {

namespace {

// The platform's own keys for a standard action, first, then ours; each once.
QStringList keys(QKeySequence::StandardKey standard, const QStringList &own)
{
    QStringList out;
    // UnknownKey marks an action without a standard binding: only our own keys are used then.
    if (standard != QKeySequence::UnknownKey) {
        for (const QKeySequence &s : QKeySequence::keyBindings(standard))
            out.append(s.toString(QKeySequence::PortableText));
    }
    // Parsing and printing again gives our keys the same spelling as the platform's, so that equal
    // sequences compare equal as strings below.
    for (const QString &s : own)
        out.append(QKeySequence(s, QKeySequence::PortableText).toString(QKeySequence::PortableText));
    // The first copy stays. If the platform already binds Back to Alt+Left, our Alt+Left is
    // dropped and the platform's place in the list is kept.
    out.removeDuplicates();
    out.removeAll(QString());
    return out;
}

// Names that read better in words in the interface language, by their portable text. Modifiers and Esc stand as
// printed on the keys.
const QHash<QString, QString> &namedKeys()
{
    // The left side must match Qt's portable text exactly; a key not listed is shown as that text.
    // Return and Enter are separate keys in Qt but share one word here.
    static const QHash<QString, QString> names{
        {QStringLiteral("Space"), QStringLiteral("keys.name.space")},
        {QStringLiteral("Return"), QStringLiteral("keys.name.enter")},
        {QStringLiteral("Enter"), QStringLiteral("keys.name.enter")},
        {QStringLiteral("Left"), QStringLiteral("keys.name.left")},
        {QStringLiteral("Right"), QStringLiteral("keys.name.right")},
        {QStringLiteral("Up"), QStringLiteral("keys.name.up")},
        {QStringLiteral("Down"), QStringLiteral("keys.name.down")},
        {QStringLiteral("Select"), QStringLiteral("keys.name.select")},
        {QStringLiteral("Back"), QStringLiteral("keys.name.back")},
        {QStringLiteral("Toggle Media Play/Pause"), QStringLiteral("keys.name.media_play_pause")},
    };
    return names;
}

QString localDigits(QString text)
{
    const Localization *l10n = Localization::instance();
    if (!l10n || l10n->language() != QLatin1String("fa"))
        return text;
    for (QChar &c : text) {
        // Only ASCII digits move: '7' becomes 0x06F0 + 7 = 0x06F7, while the F in F11 stays.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QChar(0x06F0 + (c.unicode() - '0'));
    }
    return text;
}

QString keyName(const QString &portable)
{
    const auto named = namedKeys().constFind(portable);
    if (named != namedKeys().cend())
        return Localization::translate(*named);
    return localDigits(portable);
}

} // namespace

ShellKeys &ShellKeys::instance()
{
    static ShellKeys *keys = new ShellKeys(QCoreApplication::instance());
    return *keys;
}

ShellKeys::ShellKeys(QObject *parent) : QObject(parent) {}

const QList<ShellKeys::Entry> &ShellKeys::table()
{
    // The platform's bindings are read once, at the first call, and kept from then on.
    static const QList<Entry> entries{
        {QStringLiteral("back"), QStringLiteral("keys.back"),
         keys(QKeySequence::Back, {QStringLiteral("Esc"), QStringLiteral("Alt+Left")})},
        {QStringLiteral("search"), QStringLiteral("keys.search"), keys(QKeySequence::Find, {QStringLiteral("/")})},
        {QStringLiteral("refresh"), QStringLiteral("keys.refresh"),
         keys(QKeySequence::Refresh, {QStringLiteral("Ctrl+R")})},
        {QStringLiteral("fullScreen"), QStringLiteral("keys.full_screen"),
         keys(QKeySequence::UnknownKey, {QStringLiteral("F11")})},
        {QStringLiteral("shortcuts"), QStringLiteral("keys.shortcuts"),
         keys(QKeySequence::UnknownKey, {QStringLiteral("?"), QStringLiteral("F1")})},
    };
    return entries;
}

QVariantList ShellKeys::entries() const
{
    QVariantList out;
    for (const Entry &e : table())
        out.append(QVariantMap{{QStringLiteral("action"), e.action},
                               {QStringLiteral("label"), e.label},
                               {QStringLiteral("sequences"), e.sequences}});
    return out;
}

QStringList ShellKeys::sequences(const QString &action) const
{
    for (const Entry &e : table()) {
        if (e.action == action)
            return e.sequences;
    }
    return {};
}

QStringList ShellKeys::keyNames(const QString &sequence) const
{
    const QKeySequence seq(sequence, QKeySequence::PortableText);
    // seq[0] below needs at least one combination.
    if (seq.isEmpty())
        return {};
    // Only the first combination is named: "Ctrl+K, Ctrl+B" gives Ctrl and K.
    const QKeyCombination combination = seq[0];
    QStringList names;
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    // Modifiers come out in this fixed order however the text was written: "Shift+Ctrl+F" gives
    // Ctrl, Shift, F.
    if (mods & Qt::ControlModifier)
        names.append(keyName(QStringLiteral("Ctrl")));
    if (mods & Qt::AltModifier)
        names.append(keyName(QStringLiteral("Alt")));
    if (mods & Qt::ShiftModifier)
        names.append(keyName(QStringLiteral("Shift")));
    if (mods & Qt::MetaModifier)
        names.append(keyName(QStringLiteral("Meta")));
    names.append(keyCodeNames(int(combination.key())));
    return names;
}

QStringList ShellKeys::keyCodeNames(int key) const
{
    // Key code 0 prints as empty text and so gives no names.
    const QString portable = QKeySequence(key).toString(QKeySequence::PortableText);
    return portable.isEmpty() ? QStringList{} : QStringList{keyName(portable)};
}

} // namespace lu
