/*
 * Checks that Pickora.typelib.json describes ChoosaList exactly: its default interface, its
 * events, its single enumeration and its single record. pickoraLibrary parses the file. kSlots
 * gives the 40 interface members in the order the library must list them. paramsOf renders a
 * member's parameters in the same compact text the tables use, so each member's whole parameter
 * list compares as one string. The first test walks the members slot by slot and counts the
 * entries that properties and methods add up to. The second checks the GUIDs, the names and flags,
 * the 11 events, the ssShowListStyle values and the POINTAPI fields.
 */
#include "platform/com/TypeLibrary.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace lumaro::com;

namespace {

TypeLibrary pickoraLibrary()
{
    QFile file(QStringLiteral(LUMARO_PICKORA_SOURCE_DIR "/Pickora.typelib.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QString error;
    const std::optional<TypeLibrary> lib = TypeLibrary::parse(file.readAll(), &error);
    EXPECT_TRUE(lib) << error.toStdString();
    // A failed parse falls back to an empty library; the error text has already been reported, and
    // the tests then stop at their own asserts on findClass.
    return lib.value_or(TypeLibrary{});
}

// The default interface, slot by slot: member, entries, type, DISPID, parameters
// (name:type, & by reference, ? optional).
struct Slot {
    const char *member;
    const char *entries;  // "method", "get" or "get,let"
    // Empty for a method that returns nothing.
    const char *type;
    // Compared against the member's DISPID cast to quint32.
    quint32 dispid;
    // Space-separated "name:type", with "&" for by reference and then "?" for optional. For
    // example, "ListText:BSTR ListKey:BSTR&?" is a by-value BSTR followed by an optional
    // by-reference BSTR; the string is empty when there are no parameters.
    const char *params;
};

// Order matters: entry i is checked against member i. The 40 slots split into 21 methods, 2
// read-only properties and 17 read/write properties.
const Slot kSlots[] = {
    {"SelectKey", "get,let", "BSTR", 0x4003000E, ""},
    {"About", "method", "VARIANT", 0x60030012, ""},
    {"setMaxRows", "method", "", 0x60030015, "llMaxRows:long"},
    {"getMaxRows", "method", "long", 0x60030016, ""},
    {"SetlstListDataVisible", "method", "VARIANT", 0x6003001F, "sBoolean:VARIANT_BOOL&"},
    {"Timer1_Timer", "method", "", 0x60030028, ""},
    {"HideList", "method", "", 0x60030033, "sList:long"},
    {"HideListEs", "method", "", 0x60030034, "sList:long"},
    {"ShowList", "method", "", 0x60030035, "sList:long"},
    {"ShowListEs", "method", "", 0x60030036, "sList:long"},
    {"DropList", "method", "", 0x60030038, ""},
    {"ColapseList", "method", "", 0x60030039, ""},
    {"GetSelectCellText", "method", "BSTR", 0x6003003B, "ListIndex:long"},
    {"GetTitleText", "method", "BSTR", 0x6003003C, "ListIndex:long"},
    {"ListItems", "get", "IDispatch", 0x68030011, ""},
    {"Clear", "method", "", 0x60030042, ""},
    {"setText", "method", "", 0x60030043, "Txt:BSTR"},
    {"ListAddItem", "method", "", 0x60030044, "ListText:BSTR ListKey:BSTR&?"},
    {"ListAddItemFromRs", "method", "", 0x60030045, "rsList:Recordset& ListText1:BSTR ListText2:BSTR"},
    {"TableAddItem", "method", "", 0x60030046, "TableTexts:BSTR TableKey:BSTR&?"},
    {"TableAddItemFromRs", "method", "", 0x60030047, "rsList:Recordset& sSearchCount:long&?"},
    {"ShowListStyle", "get,let", "ssShowListStyle", 0x68030010, ""},
    {"Enabled", "get,let", "VARIANT_BOOL", 0x6803000F, ""},
    {"Text", "get,let", "BSTR", 0x6803000E, ""},
    {"Locked", "get,let", "VARIANT_BOOL", 0x6803000D, ""},
    {"Expanded", "get,let", "VARIANT_BOOL", 0x6803000C, ""},
    {"hwnd", "get", "long", 0x6803000B, ""},
    {"CancelChr39", "get,let", "VARIANT_BOOL", 0x6803000A, ""},
    {"MaxLength", "get,let", "long", 0x68030009, ""},
    {"PasswordChar", "get,let", "BSTR", 0x68030008, ""},
    {"SelLength", "get,let", "long", 0x68030007, ""},
    {"SelStart", "get,let", "long", 0x68030006, ""},
    {"SelText", "get,let", "BSTR", 0x68030005, ""},
    {"TextHeight", "method", "float", 0x6003004D, "Str:BSTR"},
    {"TextWidth", "method", "float", 0x6003004E, "Str:BSTR"},
    {"ToolTipText", "get,let", "BSTR", 0x68030004, ""},
    {"value", "get,let", "long", 0x68030003, ""},
    {"ShowTitle", "get,let", "VARIANT_BOOL", 0x68030002, ""},
    {"ListWidth", "get,let", "long", 0x68030001, ""},
    {"CanSetHeight", "get,let", "VARIANT_BOOL", 0x68030000, ""},
};

QString paramsOf(const MemberInfo &m)
{
    QStringList out;
    for (const ParamInfo &p : m.params)
        out << p.name + ":" + p.type + (p.byRef ? "&" : "") + (p.optional ? "?" : "");
    return out.join(' ');
}

}  // namespace

TEST(PickoraTypeLibrary, FortySlotsInOrderMakeFiftySevenEntries)
{
    const TypeLibrary lib = pickoraLibrary();
    const ClassInfo *list = lib.findClass(QStringView(u"ChoosaList"));
    ASSERT_TRUE(list);
    const QList<MemberInfo> &members = list->interface.members;
    // Asserting the count first keeps kSlots[i] in range for every member index.
    ASSERT_EQ(members.size(), qsizetype(std::size(kSlots)));
    int entries = 0;
    int methods = 0;
    int readOnly = 0;
    for (qsizetype i = 0; i < members.size(); ++i) {
        const Slot &s = kSlots[i];
        const MemberInfo &m = members.at(i);
        // Slots are numbered from 1 in failure messages.
        EXPECT_EQ(m.name, s.member) << "slot " << i + 1;
        EXPECT_EQ(m.type, s.type) << s.member;
        EXPECT_EQ(quint32(m.dispid), s.dispid) << s.member;
        EXPECT_EQ(paramsOf(m), s.params) << s.member;
        const QString kind = QLatin1String(s.entries);
        if (kind == "method") {
            EXPECT_EQ(m.kind, MemberKind::Method) << s.member;
            entries += 1;
            methods += 1;
        } else {
            EXPECT_EQ(m.kind, MemberKind::Property) << s.member;
            // A property is read-only exactly when its slot lists only "get".
            EXPECT_EQ(m.readOnly, kind == "get") << s.member;
            // A method adds one entry, a get-only property one, and a get,let property two.
            entries += kind == "get" ? 1 : 2;
            readOnly += kind == "get" ? 1 : 0;
        }
    }
    // 21 methods + 2 read-only properties + 2 × 17 read/write properties = 57.
    EXPECT_EQ(entries, 57);
    EXPECT_EQ(methods, 21);
    EXPECT_EQ(readOnly, 2);
    // The pass-through members carry the text box's descriptions; value carries one
    // that does not describe it; the own members carry none.
    EXPECT_EQ(list->interface.find(QStringView(u"SelText"))->description,
              "Returns/sets the string containing the currently selected text.");
    EXPECT_EQ(list->interface.find(QStringView(u"value"))->description,
              "Returns or sets the total number of rows in the control.");
    for (const char *own : {"Text", "Enabled", "Expanded", "CancelChr39", "ShowTitle", "SelectKey"})
        EXPECT_TRUE(list->interface.find(QString::fromLatin1(own))->description.isEmpty()) << own;
}

TEST(PickoraTypeLibrary, IdentityEventsEnumerationAndRecord)
{
    const TypeLibrary lib = pickoraLibrary();
    EXPECT_EQ(lib.name, "Pickora");
    EXPECT_EQ(lib.version, "1.0");
    EXPECT_TRUE(lib.flags.contains("control"));
    EXPECT_EQ(lib.libid, QUuid("{89441DE3-711A-4AFD-9A0E-7771CFCB11BE}"));
    const ClassInfo *list = lib.findClass(QStringView(u"ChoosaList"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->clsid, QUuid("{2E3C989C-903B-46D2-85F6-5CAB9BEDAC38}"));
    EXPECT_EQ(list->progId, "Pickora.ChoosaList");
    EXPECT_TRUE(list->control);
    EXPECT_EQ(list->interface.name, "_ChoosaList");
    EXPECT_EQ(list->interface.iid, QUuid("{A6F83E0A-92CC-4342-9A76-5D5F70ABCD99}"));
    EXPECT_TRUE(list->interface.flags.contains("dual"));
    EXPECT_EQ(list->events.name, "__ChoosaList");
    EXPECT_EQ(list->events.iid, QUuid("{79B29E52-AE66-46E6-9AA1-C9A3960F3E77}"));
    EXPECT_TRUE(list->events.flags.contains("source"));

    struct Event {
        const char *name;
        const char *params;
    };
    const Event events[] = {
        {"Change", ""},
        {"KeyDown", "KeyCode:short& Shift:short&"},
        {"KeyPress", "KeyAscii:short&"},
        {"KeyUp", "KeyCode:short& Shift:short&"},
        {"Resize", ""},
        {"ShowDropDown", ""},
        {"HideDropDown", ""},
        {"ItemSelect", "sSelectKey:BSTR&"},
        {"MouseDown", "Button:long Shift:long x:long& y:long"},
        {"MouseMove", "Button:long Shift:long x:long& y:long"},
        {"MouseUp", "Button:long Shift:long x:long& y:long"},
    };
    ASSERT_EQ(list->events.members.size(), 11);
    for (int i = 0; i < 11; ++i) {
        const MemberInfo &e = list->events.members.at(i);
        EXPECT_EQ(e.name, events[i].name);
        // Event DISPIDs run from 1 to 11 in table order.
        EXPECT_EQ(e.dispid, i + 1) << events[i].name;
        EXPECT_EQ(paramsOf(e), events[i].params) << events[i].name;
    }

    ASSERT_EQ(lib.enums.size(), 1);
    EXPECT_EQ(lib.enums.at(0).name, "ssShowListStyle");
    EXPECT_EQ(lib.enums.at(0).guid, QUuid("{4C67326A-678F-431D-A15B-1FAE54877FFB}"));
    const QList<QPair<QString, qint32>> styles{{"ForAll", 0}, {"ForLelt", 1}};
    // Compared as a whole ordered list, so an extra, missing or renumbered value fails.
    EXPECT_EQ(lib.enums.at(0).values, styles);
    ASSERT_EQ(lib.records.size(), 1);
    EXPECT_EQ(lib.records.at(0).name, "POINTAPI");
    EXPECT_EQ(lib.records.at(0).guid, QUuid("{3E0FE1F9-48A9-4BBE-8438-CC9040E90C96}"));
    ASSERT_EQ(lib.records.at(0).fields.size(), 2);
    EXPECT_EQ(lib.records.at(0).fields.at(0).name, "x");
    EXPECT_EQ(lib.records.at(0).fields.at(1).name, "y");
    EXPECT_EQ(lib.records.at(0).fields.at(0).type, "long");
}
