// Random bytes, password hashes and token digests: what the database keeps instead of secrets.
#pragma once

#include <QByteArray>
#include <QString>

namespace demo {

// n bytes from the system's secure generator.
QByteArray randomBytes(int n);

// "pbkdf2-sha256$ITERATIONS$HEX": the count travels with the hash, so older hashes keep verifying.
QString hashPassword(const QString &password, const QByteArray &salt);
bool passwordMatches(const QString &password, const QString &stored, const QString &saltHex);
// Costs what checking a password against a new hash costs, and matches nothing: for an address without an account,
// so that its answer takes as long as one for an account.
void spendPasswordCheck(const QString &password);
// True for a hash made with fewer iterations than new ones get: worth replacing once the password is known.
bool needsRehash(const QString &stored);

// Only the digest of a token is stored; the database alone cannot sign anyone in.
QString tokenDigest(const QByteArray &token);

// A secret of the service kept in a file readable by its owner only: read, or made (32 random bytes as hex) when
// the file is missing or too short. Throws when it cannot be written.
QByteArray ownerOnlySecret(const QString &path);

} // namespace demo
