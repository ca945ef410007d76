/*
 * Holds the bilingual word material as constant arrays of UTF-8 literal pairs and lends it out
 * through spans, so a caller reads the entries in place instead of receiving a copy. The arrays
 * sit in an unnamed namespace, which leaves the accessor functions as the one way to reach them.
 * Nothing is built or changed at run time, so there is no order of calls to keep and the spans
 * stay valid for the whole run. A separate helper works on a single Persian noun and picks its
 * written ending from the last one or two letters.
 */
#include "words.h"

namespace demo {

namespace {

// Both languages of a meaning share one row, so a single index gives matching words in each. The
// length is deduced from the rows and reaches callers through the span's size, 32 here. Adding or
// moving a row changes what an index, or a number reduced by the size, points to.
const Word kNouns[] = {
    {"شب", "Night"},       {"دریا", "Sea"},        {"سایه", "Shadow"},     {"کوه", "Mountain"},
    {"باران", "Rain"},     {"آتش", "Fire"},        {"ستاره", "Star"},      {"راز", "Secret"},
    {"خانه", "House"},     {"جاده", "Road"},       {"آسمان", "Sky"},       {"باغ", "Garden"},
    {"شهر", "City"},       {"رود", "River"},       {"پرنده", "Bird"},      {"قلب", "Heart"},
    {"آینه", "Mirror"},    {"نامه", "Letter"},     {"سکوت", "Silence"},    {"رویا", "Dream"},
    {"زمستان", "Winter"},  {"بهار", "Spring"},     {"جزیره", "Island"},    {"قطار", "Train"},
    {"صدا", "Voice"},      {"ماه", "Moon"},        {"خورشید", "Sun"},      {"کویر", "Desert"},
    {"پل", "Bridge"},      {"دروازه", "Gate"},     {"قصه", "Tale"},        {"سفر", "Journey"},
};

// The row for "Endless" holds a zero-width non-joiner between its two parts, which an editor may
// not show. Losing it would join the letters on either side.
const Word kAdjectives[] = {
    {"خاموش", "Silent"},   {"سرخ", "Red"},         {"آبی", "Blue"},        {"گمشده", "Lost"},
    {"طلایی", "Golden"},   {"تاریک", "Dark"},      {"دور", "Distant"},     {"پنهان", "Hidden"},
    {"سرد", "Cold"},       {"بی‌پایان", "Endless"}, {"وحشی", "Wild"},       {"شکسته", "Broken"},
    {"قدیمی", "Old"},      {"سپید", "White"},      {"آرام", "Quiet"},      {"ناتمام", "Unfinished"},
};

const Word kFirstNames[] = {
    {"علی", "Ali"},         {"مریم", "Maryam"},     {"رضا", "Reza"},        {"سارا", "Sara"},
    {"حسین", "Hossein"},    {"نیلوفر", "Niloufar"}, {"امیر", "Amir"},       {"لیلا", "Leila"},
    {"بهرام", "Bahram"},    {"شیرین", "Shirin"},    {"کاوه", "Kaveh"},      {"پریسا", "Parisa"},
    {"داریوش", "Dariush"},  {"مینا", "Mina"},       {"فرهاد", "Farhad"},    {"یاسمن", "Yasaman"},
    {"بابک", "Babak"},      {"ترانه", "Taraneh"},   {"کیوان", "Keyvan"},    {"الهام", "Elham"},
};

const Word kLastNames[] = {
    {"احمدی", "Ahmadi"},    {"رضایی", "Rezaei"},    {"کریمی", "Karimi"},    {"حسینی", "Hosseini"},
    {"موسوی", "Mousavi"},   {"نوری", "Nouri"},      {"صادقی", "Sadeghi"},   {"جعفری", "Jafari"},
    {"تهرانی", "Tehrani"},  {"شریفی", "Sharifi"},   {"کاظمی", "Kazemi"},    {"رحیمی", "Rahimi"},
    {"فرهادی", "Farhadi"},  {"مقدم", "Moghadam"},   {"پارسا", "Parsa"},     {"زمانی", "Zamani"},
};

const Word kCities[] = {
    {"تهران", "Tehran"},  {"شیراز", "Shiraz"}, {"اصفهان", "Isfahan"}, {"تبریز", "Tabriz"},
    {"مشهد", "Mashhad"},  {"رشت", "Rasht"},    {"یزد", "Yazd"},       {"کرمان", "Kerman"},
};

// Each text holds "%1" exactly once, at the place its own word order wants. Filled with Yazd, the
// second row reads "Two estranged brothers return to Yazd to save the house they grew up in." A
// new row needs the marker in both languages.
const Word kPlots[] = {
    {"در %1، زنی جوان نامه‌ای قدیمی پیدا می‌کند که گذشته‌ی خانواده‌اش را دگرگون می‌کند.",
     "In %1, a young woman finds an old letter that overturns everything she knew about her family."},
    {"دو برادر پس از سال‌ها دوری، برای نجات خانه‌ی پدری به %1 بازمی‌گردند.",
     "Two estranged brothers return to %1 to save the house they grew up in."},
    {"یک کارآگاه خسته در کوچه‌های %1 به دنبال مردی می‌گردد که هیچ‌کس او را ندیده است.",
     "A weary detective searches the alleys of %1 for a man no one has ever seen."},
    {"گروهی از دوستان در سفری به %1 با رازی روبه‌رو می‌شوند که دوستی‌شان را آزمایش می‌کند.",
     "On a trip to %1, a group of friends stumbles on a secret that tests their friendship."},
    {"معلمی در %1 تصمیم می‌گیرد آخرین سال کارش را به شاگردانی بدهد که همه از آن‌ها ناامید شده‌اند.",
     "A teacher in %1 spends his last year before retirement on the students everyone has given up on."},
    {"خلبانی بازنشسته در %1 برای آخرین پرواز زندگی‌اش آماده می‌شود.",
     "A retired pilot in %1 prepares for the last flight of his life."},
    {"دختری نوجوان در %1 صدایی از رادیو می‌شنود که فقط او می‌تواند بفهمد.",
     "A teenage girl in %1 hears a voice on the radio that only she can understand."},
    {"مادری تنها در %1 برای پس گرفتن رستوران خانوادگی‌اش می‌جنگد.",
     "A single mother in %1 fights to win back her family's restaurant."},
    {"نوازنده‌ای گمنام در %1 فرصتی پیدا می‌کند که همه‌چیز را تغییر دهد.",
     "An unknown musician in %1 gets one chance to change everything."},
    {"زمستانی سخت، روستایی نزدیک %1 را از دنیا جدا می‌کند و همسایه‌ها مجبورند به هم اعتماد کنند.",
     "A harsh winter cuts a village near %1 off from the world, and the neighbours must learn to trust each other."},
};

// Complete sentences without a place marker, unlike the plots, so they are used as they stand.
const Word kTaglines[] = {
    {"هر رازی روزی فاش می‌شود.", "Every secret comes out one day."},
    {"راه بازگشتی نیست.", "There is no way back."},
    {"گاهی خانه همان جایی است که ترکش کردی.", "Sometimes home is the place you left."},
    {"یک شب، یک فرصت.", "One night. One chance."},
    {"حقیقت همیشه ساده نیست.", "The truth is never simple."},
};

} // namespace

// The array converts to a span that carries its address and its length. The array has static
// storage, so the span does not dangle when the function returns.
std::span<const Word> nouns() { return kNouns; }
std::span<const Word> adjectives() { return kAdjectives; }
std::span<const Word> firstNames() { return kFirstNames; }
std::span<const Word> lastNames() { return kLastNames; }
std::span<const Word> cities() { return kCities; }
std::span<const Word> plotSentences() { return kPlots; }
std::span<const Word> taglines() { return kTaglines; }

QString ezafe(const QString &noun)
{
    if (noun.endsWith(QChar(0x0627)) || noun.endsWith(QChar(0x0648))) // alef, vav
        return noun + QChar(0x06CC);                                     // farsi yeh
    // A final heh after alef or vav is a consonant (ماه, کوه); otherwise it is silent and takes a written yeh.
    if (noun.endsWith(QChar(0x0647)) && noun.size() > 1 && noun.at(noun.size() - 2) != QChar(0x0627)
        && noun.at(noun.size() - 2) != QChar(0x0648))
        return noun + QChar(0x200C) + QChar(0x06CC);
    // Here the noun ends in a consonant or another letter that gets no written sign, or it is a
    // lone heh, which the size test above keeps from reading a letter before the first.
    return noun;
}

} // namespace demo
