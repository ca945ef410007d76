// Whole numbers (prices, amounts) as the interface's language writes them: its digits and grouping, no fraction.
// The language service tells this which language is current; records stay free of that service.
#pragma once

#include <QString>

namespace lu {

QString formatWholeNumber(qint64 value);
// Every ASCII digit of `text` in the language's digits (dates, counts written into texts).
QString localDigits(const QString &text);
void setNumberLanguage(const QString &code);

} // namespace lu
