// The string cipher: every text the code page holds comes back for any key length,
// and deciphering anything at all ends in a text or the empty text, never worse.

#include "cipher/StringCipher.h"
#include "fuzz/FuzzInput.h"
#include "platform/base/AnsiText.h"

using namespace lumaro;
using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    const int rLen = int(in.word() % 320) - 8;
    const QByteArray raw = in.restText().left(400);
    const QString text(reinterpret_cast<const QChar *>(raw.constData()), raw.size() / 2);

    (void)cipher::decipher(text, rLen);
    (void)cipher::decipher(QString::fromLatin1(raw), rLen);

    QString variable = text;
    const QString sealed = cipher::encipher(variable, rLen);
    if (rLen <= 0) {
        check(sealed.isEmpty(), "a key length below 1 enciphered");
        return 0;
    }
    check(!sealed.isEmpty(), "enciphering failed");
    if (platform::fitsAnsi(text))
        check(cipher::decipher(sealed, rLen) == text, "a cipher text does not decipher to its text");
    return 0;
}
