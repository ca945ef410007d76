#include "models/number_format.h"

#include <QLocale>

namespace lu {

namespace {

QLocale &current()
{
    static QLocale locale(QStringLiteral("en"));
    return locale;
}

} // namespace

QString formatWholeNumber(qint64 value)
{
    return current().toString(value);
}

void setNumberLanguage(const QString &code)
{
    current() = QLocale(code);
}

} // namespace lu
