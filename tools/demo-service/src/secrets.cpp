#include "secrets.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringList>

#include <openssl/evp.h>

#include <stdexcept>

namespace demo {

namespace {

// OWASP's recommendation for PBKDF2-HMAC-SHA256 (2023). The count is stored with each hash, so raising it
// leaves older hashes verifiable; they are replaced at the next sign-in.
constexpr int kKdfIterations = 600000;
// A stored count above this is not ours: refused rather than spending minutes on it.
constexpr int kMaxKdfIterations = 10000000;
constexpr QLatin1StringView kScheme("pbkdf2-sha256");

// The iteration count of a stored hash, or 0 when it is not one of ours.
int iterationsOf(const QStringList &parts)
{
    if (parts.size() != 3 || parts[0] != kScheme)
        return 0;
    bool ok = false;
    const int n = parts[1].toInt(&ok);
    return ok && n > 0 && n <= kMaxKdfIterations ? n : 0;
}

QByteArray pbkdf2(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray utf8 = password.toUtf8();
    QByteArray key(32, '\0');
    if (iterations < 1
        || PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                             int(salt.size()), iterations, EVP_sha256(), int(key.size()),
                             reinterpret_cast<unsigned char *>(key.data()))
            != 1)
        return {};
    return key;
}

} // namespace

QByteArray randomBytes(int n)
{
    // The generator hands out whole 32-bit words; the last one is cut to the length asked for.
    QList<quint32> words((n + 3) / 4);
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char *>(words.constData()), n);
}

QString hashPassword(const QString &password, const QByteArray &salt)
{
    const QByteArray key = pbkdf2(password, salt, kKdfIterations);
    return QStringLiteral("%1$%2$%3").arg(kScheme).arg(kKdfIterations).arg(QString::fromLatin1(key.toHex()));
}

bool passwordMatches(const QString &password, const QString &stored, const QString &saltHex)
{
    const QStringList parts = stored.split(u'$');
    const int iterations = iterationsOf(parts);
    if (!iterations)
        return false;
    const QByteArray key = pbkdf2(password, QByteArray::fromHex(saltHex.toLatin1()), iterations);
    const QByteArray expected = QByteArray::fromHex(parts[2].toLatin1());
    // Compare without an early exit.
    if (key.isEmpty() || key.size() != expected.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < key.size(); ++i)
        diff |= static_cast<unsigned char>(key[i] ^ expected[i]);
    return diff == 0;
}

void spendPasswordCheck(const QString &password)
{
    static const QByteArray salt(16, '\0');
    pbkdf2(password, salt, kKdfIterations);
}

bool needsRehash(const QString &stored)
{
    return iterationsOf(stored.split(u'$')) < kKdfIterations;
}

QString tokenDigest(const QByteArray &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex());
}

QByteArray ownerOnlySecret(const QString &path)
{
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        const QByteArray text = existing.readAll().trimmed();
        if (text.size() >= 32)
            return text;
    }
    const QByteArray secret = randomBytes(32).toHex();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
        || file.write(secret + '\n') < 0 || !file.commit())
        throw std::runtime_error("cannot write " + path.toStdString());
    return secret;
}

} // namespace demo
