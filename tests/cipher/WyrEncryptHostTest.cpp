/*
 * Registers the built WyrEncrypt.dll into a temporary registry with regsvr32, then creates
 * clsEncrypt by ProgId through the host and calls it by name and by dispatch id. It checks
 * by-reference write-back, status codes for bad arguments, when the library may be unloaded, and
 * that unregistering removes the ProgId.
 */
#include "cipher/StringCipher.h"
#include "platform/com/ComHost.h"

#include "ComTestSupport.h"

#include <gtest/gtest.h>

using namespace lumaro::com;
using namespace lumaro::test;

TEST(WyrEncrypt, HostCreatesTheClassByProgIdAndCallsItByName)
{
    // Must outlive everything here: regsvr32 and createObject both find the registry through it.
    TempRegistry temp;
    const QString library = binFile("WyrEncrypt.dll");
    const ToolRun run = regsvr32({library});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), QString("DllRegisterServer in %1 succeeded.").arg(library));

    std::unique_ptr<Dispatch> cls;
    ASSERT_EQ(createObject(u"WyrEncrypt.clsEncrypt", &cls), hr::Ok);
    EXPECT_EQ(guidText(cls->classInfo().clsid), "{8FD5F5C2-2B9C-4EB3-9F04-9EAD946BB4C6}");
    EXPECT_EQ(guidText(cls->classInfo().interface.iid), "{55A439CF-5625-413E-913D-F0EECFC4E3A2}");
    // Names are looked up regardless of case.
    EXPECT_EQ(quint32(*cls->idOfName(u"strencrypt")), 0x60030003u);
    EXPECT_EQ(quint32(*cls->idOfName(u"strDecrypt")), 0x60030004u);

    const QString clear = QString::fromUtf8("站点 Station 7");
    QVariantList args{clear, 6};
    const DispatchResult enciphered = cls->call(u"strEncrypt", args);
    ASSERT_TRUE(enciphered.ok()) << enciphered.description.toStdString();
    const QString cipher = enciphered.value.toString();
    EXPECT_FALSE(cipher.isEmpty());
    // The host's variable now holds the hex text of the framed text.
    EXPECT_EQ(args.at(0).toString(),
              lumaro::cipher::toHexText(QString::fromUtf16(lumaro::cipher::frameMarker) + clear +
                                        QString::fromUtf16(lumaro::cipher::frameMarker)));
    EXPECT_EQ(args.at(1).toInt(), 6);

    QVariantList back{cipher, 6};
    EXPECT_EQ(cls->invoke(*cls->idOfName(u"strDecrypt"), InvokeKind::Method, back).value.toString(), clear);
    // A wrong key length decrypts to the empty text with a good status, while a non-numeric or
    // missing argument fails the call itself.
    EXPECT_EQ(cls->call(u"strDecrypt", {cipher, 5}).value.toString(), "");
    EXPECT_EQ(cls->call(u"strDecrypt", {cipher, "six"}).status, hr::TypeMismatch);
    EXPECT_EQ(cls->call(u"strDecrypt", {cipher}).status, hr::BadParamCount);
    // While cls lives the library cannot be unloaded; releasing the object makes it unloadable.
    EXPECT_EQ(canUnloadLibrary(library), hr::False);
    cls.reset();
    EXPECT_EQ(canUnloadLibrary(library), hr::Ok);

    ASSERT_EQ(regsvr32({"/u", library}).exitCode, 0);
    EXPECT_EQ(createObject(u"WyrEncrypt.clsEncrypt", &cls), hr::InvalidProgId);
    EXPECT_FALSE(cls);
}
