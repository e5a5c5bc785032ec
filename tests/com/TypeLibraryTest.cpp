/*
 * Tests how JSON type-library documents are parsed into TypeLibrary, ClassInfo and member
 * descriptions, and how verifyBinding checks a parsed class against a Qt meta-object. Documents
 * come either from the test libraries' source files or from minimal, which wraps a member list in
 * a one-class skeleton so that each test varies just one part.
 */
#include "platform/com/TypeLibrary.h"

#include "Counter.h"
#include "Gauge.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace lumaro::com;

namespace {

// Returns an empty array when the file cannot be opened, which parse then refuses.
QByteArray sourceFile(const QString &name)
{
    QFile f(QStringLiteral(LUMARO_TEST_SOURCE_DIR "/libs/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Expects parse to fail and hands back its error text for the test to match against.
QString parseError(const QByteArray &json)
{
    QString error;
    EXPECT_FALSE(TypeLibrary::parse(json, &error).has_value());
    return error;
}

// classExtra is placed straight before the interface key, so it must end with a comma; members is
// spliced into the members array as written.
QByteArray minimal(const QByteArray &members, const QByteArray &classExtra = {})
{
    return R"({"library": "L", "libid": "{0B7C4A10-3E1B-4C57-9C0B-1A2B3C4D5E31}", "version": "1.0",
               "classes": [{"name": "C", "clsid": "{0B7C4A10-3E1B-4C57-9C0B-1A2B3C4D5E32}",
                            "progid": "L.C", )" + classExtra + R"(
                            "interface": {"name": "_C", "iid": "{0B7C4A10-3E1B-4C57-9C0B-1A2B3C4D5E33}",
                                          "members": [)" + members + "]}}]}";
}

}  // namespace

TEST(TypeLibrary, ReadsIdentityMembersAndEvents)
{
    QString error;
    const std::optional<TypeLibrary> lib = TypeLibrary::parse(sourceFile("ComTestGauge.typelib.json"), &error);
    ASSERT_TRUE(lib) << error.toStdString();
    EXPECT_EQ(lib->name, "ComTestGauge");
    EXPECT_EQ(guidText(lib->libid), "{0B7C4A10-3E1B-4C57-9C0B-1A2B3C4D5E01}");
    ASSERT_EQ(lib->classes.size(), 1);
    const ClassInfo &c = lib->classes.first();
    EXPECT_EQ(c.progId, "ComTestGauge.Gauge");
    EXPECT_TRUE(c.control);
    EXPECT_TRUE(c.creatable);
    EXPECT_EQ(c.interface.members.size(), 8);
    // DISPIDs written in hex keep all 32 bits.
    ASSERT_NE(c.interface.find(u"caption"), nullptr);
    // Name lookup ignores letter case: caption found the entry above, and CAPTION finds it here.
    EXPECT_EQ(quint32(c.interface.find(u"CAPTION")->dispid), 0x68030001u);
    EXPECT_EQ(c.interface.find(DispId(0x60030011))->name, "Greet");
    EXPECT_TRUE(c.interface.find(u"Greet")->params.at(1).optional);
    EXPECT_TRUE(c.interface.find(u"hwnd")->readOnly);
    EXPECT_EQ(c.events.find(2)->name, "KeyPress");
    EXPECT_TRUE(c.events.find(u"KeyPress")->params.first().byRef);
    // findClass returns a pointer into the library's own class list, so it compares equal to the
    // address of the first class.
    EXPECT_EQ(lib->findClass(c.clsid), &c);
}

// A DISPID may be given as a negative number or as a string holding one.
TEST(TypeLibrary, NegativeDispIdsAsNumbers)
{
    const auto lib = TypeLibrary::parse(minimal(R"({"name": "Font", "dispid": -512, "kind": "property", "type": "IFontDisp*"},
                                                   {"name": "B", "dispid": "-4"})"));
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->classes.first().interface.find(u"Font")->dispid, -512);
    EXPECT_EQ(lib->classes.first().interface.find(u"B")->dispid, -4);
}

TEST(TypeLibrary, RefusesFaultyDocuments)
{
    EXPECT_FALSE(parseError("not json").isEmpty());
    // Two members with the same DISPID, or with names that differ only in case, are refused with
    // an error that mentions twice.
    EXPECT_TRUE(parseError(minimal(R"({"name": "A", "dispid": 1}, {"name": "B", "dispid": 1})")).contains("twice"));
    EXPECT_TRUE(parseError(minimal(R"({"name": "A", "dispid": 1}, {"name": "a", "dispid": 2})")).contains("twice"));
    EXPECT_TRUE(parseError(minimal(R"({"name": "A", "dispid": "x1"})")).contains("DISPID"));
    // Each value lies outside 32 bits: 4294967296 is 2^32, -2147483649 is one below -2^31, and
    // 1e+300 is far past either end.
    for (const char *huge : {"1e+300", "-1e+300", "4294967296", "-2147483649"})
        EXPECT_TRUE(parseError(minimal(QStringLiteral(R"({"name": "A", "dispid": %1})").arg(huge).toUtf8())).contains("out of range"))
            << huge;
    // A property needs a type, and event is not an accepted kind for an interface member.
    EXPECT_TRUE(parseError(minimal(R"({"name": "A", "dispid": 1, "kind": "property"})")).contains("type"));
    EXPECT_TRUE(parseError(minimal(R"({"name": "A", "dispid": 1, "kind": "event"})")).contains("kind"));
    QByteArray badGuid = minimal("");
    badGuid.replace("{0B7C4A10-3E1B-4C57-9C0B-1A2B3C4D5E32}", "{not-a-guid}");
    EXPECT_TRUE(parseError(badGuid).contains("GUID"));
    QByteArray badProgId = minimal("");
    badProgId.replace("\"L.C\"", "\"1 bad\"");
    EXPECT_TRUE(parseError(badProgId).contains("program identifier"));
    // A class marked as not creatable still makes a valid document.
    EXPECT_TRUE(TypeLibrary::parse(minimal("", R"("creatable": false,)")).has_value());
}

// verifyBinding returns one problem string per mismatch and an empty list when every member binds.
TEST(TypeLibrary, VerifiesTheBindingOfEveryMember)
{
    const auto gauge = TypeLibrary::parse(sourceFile("ComTestGauge.typelib.json"));
    ASSERT_TRUE(gauge);
    EXPECT_EQ(verifyBinding(gauge->classes.first(), Gauge::staticMetaObject), QStringList());

    const auto bad = TypeLibrary::parse(sourceFile("ComTestBadBinding.typelib.json"));
    ASSERT_TRUE(bad);
    const QStringList problems = verifyBinding(bad->classes.first(), Counter::staticMetaObject);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems.first().contains("Missing"));

    // A read-write property needs a writable Q_PROPERTY; an event needs its signal.
    auto lib = TypeLibrary::parse(minimal(R"({"name": "Count", "dispid": 1, "kind": "property", "type": "long"})"));
    ASSERT_TRUE(lib);
    // Declared without readOnly, Count is read-write here, while Counter gives its Count property
    // only a READ accessor.
    EXPECT_EQ(verifyBinding(lib->classes.first(), Counter::staticMetaObject).size(), 1);
    ClassInfo withEvent = gauge->classes.first();
    withEvent.events.members.append(MemberInfo{"Vanished", 9, MemberKind::Method, {}, false, {}, {}});
    EXPECT_EQ(verifyBinding(withEvent, Gauge::staticMetaObject).size(), 1);
}
