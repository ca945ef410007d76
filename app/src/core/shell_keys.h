// Every key the shell answers, in the order the shortcut sheet lists them. The shell's Shortcut handlers take their
// sequences from here and the sheet lists the same rows, so the two cannot drift apart.
#pragma once

#include "core/holders.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace lu {

class ShellKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // [{action, label (translation key), sequences: [portable texts]}], in the sheet's order.
    Q_PROPERTY(QVariantList entries READ entries CONSTANT)

public:
    struct Entry {
        QString action;
        QString label;
        QStringList sequences;
    };

    static ShellKeys &instance();
    static ShellKeys *create(QQmlEngine *, QJSEngine *) { return qmlSingleton<ShellKeys>(); }

    static const QList<Entry> &table();
    QVariantList entries() const;

    // What a handler binds (Shortcut.sequences); empty for an unknown action.
    Q_INVOKABLE QStringList sequences(const QString &action) const;
    // The keys of one sequence ("Ctrl+F") as a person presses them, each named in the interface language.
    Q_INVOKABLE QStringList keyNames(const QString &sequence) const;
    // One key code (Qt.Key_Space) the same way.
    Q_INVOKABLE QStringList keyCodeNames(int key) const;

private:
    explicit ShellKeys(QObject *parent);
};

} // namespace lu
