#pragma once

#include "cipher/StringCipher.h"

#include <QObject>

namespace lumaro::cipher {

// The creatable class of WyrEncrypt (program identifier WyrEncrypt.clsEncrypt). Its
// meta-object is the dispatch interface _clsEncrypt; the DISPIDs and GUIDs are in
// WyrEncrypt.typelib.json. Every failure gives the empty text, never an error.
class clsEncrypt : public QObject {
    Q_OBJECT
public:
    explicit clsEncrypt(QObject *parent = nullptr);

    // Tests fix the key here; objects made by hosts draw it from the system.
    void setKeySource(KeySource keys) { m_keys = std::move(keys); }

    // sStr ends up holding the hex text of the framed text, as the host's variable did.
    Q_INVOKABLE QString strEncrypt(QString &sStr, int &rLen);
    Q_INVOKABLE QString strDecrypt(QString &eStr, int &rLen);

private:
    KeySource m_keys = systemKeyDigits;
};

}  // namespace lumaro::cipher
