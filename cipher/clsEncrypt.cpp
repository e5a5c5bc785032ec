/*
 * Forwards both dispatch methods to the string cipher; only enciphering uses the object's key
 * source.
 */
#include "cipher/clsEncrypt.h"

namespace lumaro::cipher {

clsEncrypt::clsEncrypt(QObject *parent) : QObject(parent) {}

QString clsEncrypt::strEncrypt(QString &sStr, int &rLen)
{
    return encipher(sStr, rLen, m_keys);
}

QString clsEncrypt::strDecrypt(QString &eStr, int &rLen)
{
    return decipher(eStr, rLen);
}

}  // namespace lumaro::cipher
