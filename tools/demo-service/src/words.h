// Word lists the catalogue is composed from, each entry in Persian and English.
#pragma once

#include <QString>

#include <span>

namespace demo {

// A text in both interface languages the service answers in.
struct Text {
    QString fa;
    QString en;
    const QString &in(bool persian) const { return persian ? fa : en; }
};

struct Word {
    const char *fa;
    const char *en;
};

std::span<const Word> nouns();
std::span<const Word> adjectives();
std::span<const Word> firstNames();
std::span<const Word> lastNames();
std::span<const Word> cities();
// Whole synopsis sentences; "%1" is a city.
std::span<const Word> plotSentences();
std::span<const Word> taglines();

// Persian joins a noun to what qualifies it with the ezafe; after a final vowel letter it is written.
QString ezafe(const QString &persianNoun);

} // namespace demo
