// Writes large entries through JsonCache until killed, printing each entry's number once its write is complete.
// Usage: json_cache_writer ROOT FIRST
#include "core/json_cache.h"
#include "await.h"
#include "large_cache_entry.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    lu::JsonCache cache(QString::fromLocal8Bit(argv[1]));
    for (qint64 round = QByteArray(argv[2]).toLongLong();; ++round) {
        lumora::test::await(cache.write(QStringLiteral("home"), lumora::test::largeCacheEntry(round)));
        std::printf("%lld\n", static_cast<long long>(round));
        std::fflush(stdout);
    }
}
