/*
 * Makes and checks salted PBKDF2-SHA256 password records. HashPassword draws a random salt,
 * derives a key over many rounds and joins scheme, round count, salt and key with '$'. parse
 * splits a stored record back into its parts and refuses anything malformed. VerifyPasswordHash
 * derives again with the stored salt and round count and compares the result with the stored key.
 */
#include "app/core/PasswordHash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace lumaro::core {
namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kIterations = 60000;
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
// This caps the round count read from a stored record, so a damaged record cannot make one check
// derive for an unbounded time.
constexpr int kMaxIterations = 10'000'000;

QByteArray derive(const QString &plain, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, plain.toUtf8(), salt,
                                              iterations, kKeyBytes);
}

QString b64(const QByteArray &bytes)
{
    // Without padding, the 16-byte salt becomes 22 characters and the 32-byte key becomes 43.
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals));
}

struct Parsed {
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

std::optional<Parsed> parse(const QString &stored)
{
    const QStringList parts = stored.split(u'$');
    // Base64 text never holds '$', so a well-formed record splits into exactly four parts.
    if (parts.size() != 4 || parts[0] != kScheme)
        return std::nullopt;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations)
        return std::nullopt;
    auto decode = [](const QString &text) {
        return QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    };
    const auto salt = decode(parts[2]);
    const auto key = decode(parts[3]);
    // Requiring exactly 32 key bytes is what lets VerifyPasswordHash index both keys up to
    // kKeyBytes.
    if (!salt || !key || salt.decoded.isEmpty() || key.decoded.size() != kKeyBytes)
        return std::nullopt;
    return Parsed{iterations, salt.decoded, key.decoded};
}

}  // namespace

QString HashPassword(const QString &plain)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // fillRange writes 32-bit words, and 16 / 4 = 4 words fill the 16 salt bytes.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), kSaltBytes / 4);
    return kScheme + u'$' + QString::number(kIterations) + u'$' + b64(salt) + u'$'
         + b64(derive(plain, salt, kIterations));
}

bool IsPasswordHash(const QString &stored)
{
    return parse(stored).has_value();
}

bool VerifyPasswordHash(const QString &plain, const QString &stored)
{
    const auto parsed = parse(stored);
    if (!parsed)
        return false;
    const QByteArray key = derive(plain, parsed->salt, parsed->iterations);
    // Compare without an early exit, so the time does not tell how much matched.
    unsigned char diff = 0;
    // Every byte difference is ORed into diff, so the result is true only when all 32 bytes match.
    for (int i = 0; i < kKeyBytes; ++i)
        diff |= static_cast<unsigned char>(key[i] ^ parsed->key[i]);
    return diff == 0;
}

}  // namespace lumaro::core
