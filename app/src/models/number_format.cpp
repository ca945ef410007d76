/*
 * Formats numbers for one process-wide locale, English until setNumberLanguage replaces it; texts
 * formatted earlier keep their old digits.
 */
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

QString localDigits(const QString &text)
{
    const QString zero = current().zeroDigit();
    // A zero that takes two UTF-16 units cannot be written into one QChar, so such text keeps
    // ASCII digits.
    if (zero == QLatin1String("0") || zero.size() != 1)
        return text;
    QString out = text;
    for (QChar &c : out) {
        // With a zero of U+0660, '7' becomes U+0667.
        if (c >= u'0' && c <= u'9')
            c = QChar(zero.at(0).unicode() + (c.unicode() - u'0'));
    }
    return out;
}

void setNumberLanguage(const QString &code)
{
    current() = QLocale(code);
}

} // namespace lu
