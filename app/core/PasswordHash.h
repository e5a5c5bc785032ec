#pragma once

#include <QString>

namespace lumaro::core {

// Salted PBKDF2-SHA256 password hashes in a self-describing text form:
// "pbkdf2-sha256$<iterations>$<salt>$<hash>", salt and hash in unpadded base64.
QString HashPassword(const QString &plain);
bool IsPasswordHash(const QString &stored);
// False for a text that is not a well-formed hash.
bool VerifyPasswordHash(const QString &plain, const QString &stored);

}  // namespace lumaro::core
