/*
 * Checks that the Pixeta type library JSON parses into the expected library identity, the iPixeta
 * control class with its dual interface, and that class's event interface. pixetaLibrary reads and
 * parses the file once per test. A failure to open or parse is recorded without stopping the test,
 * and an empty TypeLibrary is returned, so the later checks fail against its empty fields.
 */
#include "platform/com/TypeLibrary.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace lumaro::com;

namespace {

TypeLibrary pixetaLibrary()
{
    QFile file(QStringLiteral(LUMARO_PIXETA_SOURCE_DIR "/Pixeta.typelib.json"));
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // returning void.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QString error;
    const std::optional<TypeLibrary> lib = TypeLibrary::parse(file.readAll(), &error);
    // The parser's error text is streamed so a parse failure shows its reason.
    EXPECT_TRUE(lib) << error.toStdString();
    return lib.value_or(TypeLibrary{});
}

}  // namespace

TEST(PixetaTypeLibrary, IdentityMembersAndEvents)
{
    const TypeLibrary lib = pixetaLibrary();
    EXPECT_EQ(lib.name, "Pixeta");
    EXPECT_EQ(lib.version, "6.0");
    EXPECT_TRUE(lib.flags.contains("control"));
    EXPECT_EQ(lib.libid, QUuid("{E2322E46-C4CB-43B1-BC97-102F25225A05}"));
    const ClassInfo *strip = lib.findClass(QStringView(u"iPixeta"));
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->clsid, QUuid("{D9CF8850-FB92-4333-B963-C822864F0F40}"));
    EXPECT_EQ(strip->progId, "Pixeta.iPixeta");
    EXPECT_TRUE(strip->control);
    EXPECT_EQ(strip->interface.name, "_iPixeta");
    EXPECT_EQ(strip->interface.iid, QUuid("{CDF9AA0F-2146-472D-9DC5-2490AD47AF16}"));
    EXPECT_TRUE(strip->interface.flags.contains("dual"));

    // The table follows declaration order because the loop compares by index. The params column
    // joins each parameter as name:type with single spaces, so an empty string means no
    // parameters.
    const struct {
        const char *name;
        quint32 dispid;
        MemberKind kind;
        const char *type;
        const char *params;
    } members[] = {
        {"saverPicPath", 0x40030000, MemberKind::Property, "BSTR", ""},
        {"LoadPictures", 0x60030000, MemberKind::Method, "", "sPicPath:BSTR skey:BSTR"},
        {"SavePictures", 0x60030001, MemberKind::Method, "BSTR", "sPicPath:BSTR skey:BSTR"},
        {"initBox", 0x60030002, MemberKind::Method, "", ""},
        {"initOption", 0x60030003, MemberKind::Method, "", "Index:short"},
    };
    // ASSERT stops the test before the indexed loop could read past either array.
    ASSERT_EQ(strip->interface.members.size(), qsizetype(std::size(members)));
    for (qsizetype i = 0; i < strip->interface.members.size(); ++i) {
        const MemberInfo &m = strip->interface.members.at(i);
        EXPECT_EQ(m.name, members[i].name);
        EXPECT_EQ(quint32(m.dispid), members[i].dispid) << members[i].name;
        EXPECT_EQ(m.kind, members[i].kind) << members[i].name;
        EXPECT_EQ(m.type, members[i].type) << members[i].name;
        QStringList params;
        for (const ParamInfo &p : m.params)
            params << p.name + ':' + p.type;
        EXPECT_EQ(params.join(' '), members[i].params) << members[i].name;
    }
    // The property must not be flagged read-only.
    EXPECT_FALSE(strip->interface.members.at(0).readOnly) << "saverPicPath is read and written";

    EXPECT_EQ(strip->events.name, "__iPixeta");
    EXPECT_EQ(strip->events.iid, QUuid("{EF4FD20A-C32E-49F5-9882-16A83875C80D}"));
    const char *events[] = {"MouseDown", "MouseUp", "MouseMove"};
    // Events are expected to carry dispids 1 to 3 in order, with the same four parameters each,
    // all passed by reference.
    ASSERT_EQ(strip->events.members.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const MemberInfo &e = strip->events.members.at(i);
        EXPECT_EQ(e.name, events[i]);
        EXPECT_EQ(e.dispid, i + 1) << events[i];
        QStringList params;
        for (const ParamInfo &p : e.params) {
            params << p.name + ':' + p.type;
            EXPECT_TRUE(p.byRef) << events[i] << ' ' << p.name.toStdString();
        }
        EXPECT_EQ(params.join(' '), "Button:short Shift:short X:float Y:float") << events[i];
    }
    // The description must come through unchanged as non-ASCII text.
    EXPECT_EQ(strip->events.members.at(2).description, QStringLiteral("当用户移动鼠标时发生。"));
}
