/*
 * Parses the Entrix and Memora type libraries from their JSON files and checks them against
 * kSlots, a table of Entrix's default interface in declaration order. The Entrix tests pin member
 * names, types, DISPIDs, property access and descriptions, then the library and class identity,
 * the 21 events, the two enumerations and the POINTAPI record. The Memora tests reuse kSlots and
 * Entrix's parsed library as the reference. MemoTextBox must hold the same members less three
 * methods, at DISPIDs computed from Entrix's, plus copies of its events and enumerations under its
 * own GUIDs.
 */
#include "platform/com/TypeLibrary.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace lumaro::com;

namespace {

TypeLibrary inputLibrary(const char *relativePath)
{
    // LUMARO_INPUT_SOURCE_DIR is joined to "/" by literal concatenation, so it must expand to a
    // string literal; the path then does not depend on the working directory.
    QFile file(QStringLiteral(LUMARO_INPUT_SOURCE_DIR "/") + QLatin1String(relativePath));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QString error;
    // An empty optional means the parse failed, with the reason in error.
    const std::optional<TypeLibrary> lib = TypeLibrary::parse(file.readAll(), &error);
    EXPECT_TRUE(lib) << error.toStdString();
    // value_or hands back an empty library instead of throwing std::bad_optional_access from a
    // helper; the EXPECT above has already recorded the failure, and the callers' ASSERTs stop on
    // the empty library.
    return lib.value_or(TypeLibrary{});
}

TypeLibrary entrixLibrary()
{
    return inputLibrary("entrix/Entrix.typelib.json");
}

// The control's default interface, slot by slot: member, entries, type, DISPID.
struct Slot {
    const char *member;
    const char *entries;  // "method", "get" or "get,let" / "get,set"
    const char *type;
    // Kept unsigned so a negative DISPID such as Font's can be written as quint32(-512) and
    // compared after the same cast.
    quint32 dispid;
};

// Nine rows are methods, four are read-only properties (hwnd, HideSelection, MultiLine,
// ScrollBars) and the other 40 are writable, so the entry count is 9 + 4 + 2 × 40 = 93; Memora
// lacks three of the methods, giving 90.
const Slot kSlots[] = {
    {"About", "method", "VARIANT", 0x6003002B},
    {"Text", "get,let", "BSTR", 0x6803002A},
    {"Alignment", "get,let", "short", 0x68030029},
    {"Appearance", "get,let", "short", 0x68030028},
    {"BackColor", "get,let", "OLE_COLOR", 0x68030027},
    {"CausesValidation", "get,let", "VARIANT_BOOL", 0x68030026},
    {"DataMember", "get,let", "BSTR", 0x68030025},
    {"Enabled", "get,let", "VARIANT_BOOL", 0x68030024},
    {"Font", "get,set", "Font", quint32(-512)},
    {"ForeColor", "get,let", "OLE_COLOR", 0x68030023},
    {"hwnd", "get", "long", 0x68030022},
    {"HideSelection", "get", "VARIANT_BOOL", 0x68030021},
    {"LinkItem", "get,let", "BSTR", 0x68030020},
    {"LinkMode", "get,let", "short", 0x6803001F},
    {"LinkTimeout", "get,let", "short", 0x6803001E},
    {"LinkTopic", "get,let", "BSTR", 0x6803001D},
    {"Locked", "get,let", "VARIANT_BOOL", 0x6803001C},
    {"MaxLength", "get,let", "long", 0x6803001B},
    {"MouseIcon", "get,set", "Picture", 0x6803001A},
    {"MousePointer", "get,let", "short", 0x68030019},
    {"MultiLine", "get", "VARIANT_BOOL", 0x68030018},
    {"OLEDragMode", "get,let", "short", 0x68030017},
    {"OLEDropMode", "get,let", "short", 0x68030016},
    {"PasswordChar", "get,let", "BSTR", 0x68030015},
    {"RightToLeft", "get,let", "VARIANT_BOOL", 0x68030014},
    {"ScrollBars", "get", "short", 0x68030013},
    {"WhatsThisHelpID", "get,let", "long", 0x68030012},
    {"ToolTipText", "get,let", "BSTR", 0x68030011},
    {"FromatText", "get,let", "BSTR", 0x68030010},
    {"BorderStyle", "get,let", "short", 0x6803000F},
    {"Timer1_Timer", "method", "", 0x60030031},
    {"ColapseList", "method", "", 0x60030032},
    {"SelLength", "get,let", "long", 0x6803000E},
    {"SelStart", "get,let", "long", 0x6803000D},
    {"SelText", "get,let", "BSTR", 0x6803000C},
    {"TextHeight", "method", "float", 0x60030068},
    {"TextWidth", "method", "float", 0x60030069},
    {"FontBold", "get,let", "VARIANT_BOOL", 0x6803000B},
    {"FontItalic", "get,let", "VARIANT_BOOL", 0x6803000A},
    {"FontName", "get,let", "BSTR", 0x68030009},
    {"FontSize", "get,let", "float", 0x68030008},
    {"FontStrikethru", "get,let", "VARIANT_BOOL", 0x68030007},
    {"FontTransparent", "get,let", "VARIANT_BOOL", 0x68030006},
    {"FontUnderline", "get,let", "VARIANT_BOOL", 0x68030005},
    {"Cls", "method", "VARIANT_BOOL", 0x6003006A},
    {"SelectAll", "method", "VARIANT_BOOL", 0x6003006B},
    {"AllowedKey", "get,let", "AllowedKeys", 0x68030004},
    {"AutoSelectAll", "get,let", "VARIANT_BOOL", 0x68030003},
    {"AutoTab", "get,let", "VARIANT_BOOL", 0x68030002},
    {"ShowAboutBox", "method", "VARIANT_BOOL", 0x6003006C},
    {"WorryText", "get,let", "BSTR", 0x68030001},
    {"OnError", "get,let", "sOnError", 0x68030000},
    {"Expanded", "method", "", 0x60030070},
};

}  // namespace

TEST(EntrixTypeLibrary, SlotsInOrderWithTypesAndDispids)
{
    const TypeLibrary lib = entrixLibrary();
    // findClass looks the class up by name, and the ASSERT stops the test before a null result is
    // used.
    const ClassInfo *entrix = lib.findClass(QStringView(u"Entrix"));
    ASSERT_TRUE(entrix);
    const QList<MemberInfo> &members = entrix->interface.members;
    // Sizes are asserted first so kSlots[i] never runs past the table.
    ASSERT_EQ(members.size(), qsizetype(std::size(kSlots)));
    int entries = 0;
    for (qsizetype i = 0; i < members.size(); ++i) {
        const Slot &s = kSlots[i];
        const MemberInfo &m = members.at(i);
        EXPECT_EQ(m.name, s.member) << "slot " << i + 1;
        EXPECT_EQ(m.type, s.type) << s.member;
        // The signed DISPID is cast to quint32 to match the table's unsigned values.
        EXPECT_EQ(quint32(m.dispid), s.dispid) << s.member;
        const QString kind = QLatin1String(s.entries);
        if (kind == "method") {
            EXPECT_EQ(m.kind, MemberKind::Method) << s.member;
            entries += 1;
        } else {
            EXPECT_EQ(m.kind, MemberKind::Property) << s.member;
            // A property is read-only exactly when its row lists only get.
            EXPECT_EQ(m.readOnly, kind == "get") << s.member;
            // A writable property counts both its get and its let or set entry.
            entries += kind == "get" ? 1 : 2;
        }
        EXPECT_NE(m.dispid, 0) << s.member << " would be the default member";
    }
    EXPECT_EQ(entries, 93);
    // Index 35 in kSlots is TextHeight, whose one parameter is named Str.
    EXPECT_EQ(members.at(35).params.size(), 1);  // TextHeight(Str)
    EXPECT_EQ(members.at(35).params.first().name, "Str");
    // Descriptions are compared verbatim, wording that names other controls included; WorryText
    // must have none.
    EXPECT_EQ(members.at(2).description,
              "Returns/sets the alignment of a CheckBox or OptionButton, or a control's text.");
    EXPECT_EQ(entrix->interface.find(QStringView(u"HideSelection"))->description,
              "Specifies whether the selection in a Masked edit control is hidden when the control loses focus.");
    EXPECT_EQ(entrix->interface.find(QStringView(u"FontName"))->description,
              "Specifies the name of the font that appears in each row for the given level.");
    EXPECT_EQ(entrix->interface.find(QStringView(u"FontSize"))->description,
              "Specifies the size (in points) of the font that appears in each row for the given level.");
    EXPECT_TRUE(entrix->interface.find(QStringView(u"WorryText"))->description.isEmpty());
}

TEST(EntrixTypeLibrary, IdentityEventsEnumerationsAndRecord)
{
    const TypeLibrary lib = entrixLibrary();
    EXPECT_EQ(lib.name, "Entrix");
    EXPECT_EQ(lib.version, "1.0");
    EXPECT_EQ(lib.lcid, 0x409);
    EXPECT_TRUE(lib.flags.contains("control"));
    EXPECT_EQ(lib.libid, QUuid("{94BC9718-67F9-49B8-ACF3-E4E059C75845}"));
    const ClassInfo *entrix = lib.findClass(QStringView(u"Entrix"));
    ASSERT_TRUE(entrix);
    EXPECT_EQ(entrix->clsid, QUuid("{D2556737-34F7-413E-BCE3-969E1ABAAB6C}"));
    EXPECT_EQ(entrix->progId, "Entrix.Entrix");
    EXPECT_TRUE(entrix->control);
    EXPECT_EQ(entrix->interface.name, "_Entrix");
    EXPECT_EQ(entrix->interface.iid, QUuid("{9DECED39-9BA5-420A-AFF1-2BC1B58FAA02}"));
    // Flags are compared as an ordered list, so their order in the file matters.
    EXPECT_EQ(entrix->interface.flags, QStringList({"dual", "hidden", "nonextensible"}));
    EXPECT_EQ(entrix->events.name, "__Entrix");
    EXPECT_EQ(entrix->events.iid, QUuid("{77F093F0-CF3F-45C2-87E9-9EA3D4A8AA46}"));

    struct Event {
        const char *name;
        const char *params;
    };
    // Events in declaration order, with their parameters as name:type pairs joined by spaces; an
    // empty string means no parameters.
    const Event events[] = {
        {"ItemSelect", "sValue:BSTR"},
        {"Change", ""},
        {"Resize", ""},
        {"Click", ""},
        {"DblClick", ""},
        {"KeyDown", "KeyCode:short Shift:short"},
        {"KeyPress", "KeyAscii:short"},
        {"KeyUp", "KeyCode:short Shift:short"},
        {"MouseDown", "Button:short Shift:short X:float Y:float"},
        {"MouseMove", "Button:short Shift:short X:float Y:float"},
        {"MouseUp", "Button:short Shift:short X:float Y:float"},
        {"OLECompleteDrag", "Effect:long"},
        {"OLEDragDrop", "Data:DataObject Effect:long Button:short Shift:short X:float Y:float"},
        {"OLEDragOver", "Data:DataObject Effect:long Button:short Shift:short X:float Y:float State:short"},
        {"OLEGiveFeedback", "Effect:long DefaultCursors:VARIANT_BOOL"},
        {"OLESetData", "Data:DataObject DataFormat:short"},
        {"OLEStartDrag", "Data:DataObject AllowedEffects:long"},
        {"Validate", "Cancel:VARIANT_BOOL"},
        {"Show", ""},
        {"Hide", ""},
        {"Error", "ErrNum:long ErrMsg:BSTR"},
    };
    // Asserted so the fixed loop of 21 stays inside the list.
    ASSERT_EQ(entrix->events.members.size(), 21);
    for (int i = 0; i < 21; ++i) {
        const MemberInfo &e = entrix->events.members.at(i);
        EXPECT_EQ(e.name, events[i].name);
        // Event DISPIDs run from 1 to 21 in this order.
        EXPECT_EQ(e.dispid, i + 1) << events[i].name;
        QStringList params;
        for (const ParamInfo &p : e.params) {
            params << p.name + ":" + p.type;
            // Every event parameter must be byRef, the DataObject ones included.
            EXPECT_TRUE(p.byRef) << events[i].name << " " << p.name.toStdString();
        }
        EXPECT_EQ(params.join(' '), events[i].params);
    }

    // Enumerations are taken in file order: AllowedKeys first, sOnError second.
    ASSERT_EQ(lib.enums.size(), 2);
    const EnumInfo &keys = lib.enums.at(0);
    EXPECT_EQ(keys.name, "AllowedKeys");
    EXPECT_EQ(keys.guid, QUuid("{75EB51E2-6245-4F60-806A-ED08686268B7}"));
    // The 19 AllowedKeys names in value order; each value is its index, so 4 is 'zel Positive
    // Integer', 9 'zel Date' and 17 'zel Password', the modes the other tests set. The trailing
    // space in 'zel Mobile Numbers ' is part of the name.
    const char *modes[] = {"zel All", "zel Not In '", "zel In String", "zel Not In String",
                           "zel Positive Integer", "zel Integer", "zel Real Number", "zel E-Mail",
                           "zel Order Code", "zel Date", "zel Time", "zel Date Time", "zel Positive Number",
                           "zel Negative", "zel Telephone Numbers", "zel Mobile Numbers ", "zel Net Address",
                           "zel Password", "zel English"};
    ASSERT_EQ(keys.values.size(), 19);
    for (int i = 0; i < 19; ++i) {
        EXPECT_EQ(keys.values.at(i).first, modes[i]);
        EXPECT_EQ(keys.values.at(i).second, i);
    }
    const EnumInfo &onError = lib.enums.at(1);
    EXPECT_EQ(onError.name, "sOnError");
    EXPECT_EQ(onError.guid, QUuid("{853C6FD8-36C2-4966-B4AF-DD55958F8F6B}"));
    // The three OnError settings the exit-check tests exercise.
    EXPECT_EQ(onError.values, (QList<QPair<QString, qint32>>{{"No Return", 0}, {"Show Message", 1}, {"Clear", 2}}));

    ASSERT_EQ(lib.records.size(), 1);
    EXPECT_EQ(lib.records.first().name, "POINTAPI");
    EXPECT_EQ(lib.records.first().guid, QUuid("{05D45AF9-1D47-4F5D-9EB1-F26628D4B0AE}"));
    ASSERT_EQ(lib.records.first().fields.size(), 2);
    // Name and type are concatenated so one comparison checks both: field X of type long gives
    // "Xlong".
    EXPECT_EQ(lib.records.first().fields.at(0).name + lib.records.first().fields.at(0).type, "Xlong");
    EXPECT_EQ(lib.records.first().fields.at(1).name + lib.records.first().fields.at(1).type, "Ylong");
}

// MemoTextBox has the members of Entrix less the calendar's; its DISPIDs derive from
// those of Entrix: properties and About + 0xBA, the other methods + 0xAD, Font -512.
TEST(MemoraTypeLibrary, EntrixMembersLessTheCalendarAtDerivedDispids)
{
    const TypeLibrary lib = inputLibrary("memora/Memora.typelib.json");
    const ClassInfo *memo = lib.findClass(QStringView(u"MemoTextBox"));
    ASSERT_TRUE(memo);
    const QList<MemberInfo> &members = memo->interface.members;
    qsizetype i = 0;
    int entries = 0;
    for (const Slot &s : kSlots) {
        const QLatin1String name(s.member);
        // These three methods are absent from MemoTextBox, so they are skipped without advancing
        // i, which keeps the remaining rows aligned with the memo's members.
        if (name == "Timer1_Timer" || name == "ColapseList" || name == "Expanded")
            continue;
        ASSERT_LT(i, members.size()) << s.member;
        const MemberInfo &m = members.at(i++);
        const QString kind = QLatin1String(s.entries);
        // Worked: Text 0x6803002A + 0xBA = 0x680300E4; About 0x6003002B + 0xBA = 0x600300E5; Cls
        // 0x6003006A + 0xAD = 0x60030117.
        quint32 dispid = s.dispid + 0xBA;
        if (name == "Font")
            dispid = quint32(-512);
        else if (kind == "method" && name != "About")
            dispid = s.dispid + 0xAD;
        // i has already been incremented, so the slot reported is the 1-based position.
        EXPECT_EQ(m.name, name) << "slot " << i;
        EXPECT_EQ(m.type, s.type) << s.member;
        EXPECT_EQ(quint32(m.dispid), dispid) << s.member;
        EXPECT_EQ(m.kind, kind == "method" ? MemberKind::Method : MemberKind::Property) << s.member;
        if (kind != "method") {
            EXPECT_EQ(m.readOnly, kind == "get") << s.member;
        }
        // Methods and read-only properties count one entry, writable properties two; dropping the
        // three methods takes 93 down to 90.
        entries += kind == "method" || kind == "get" ? 1 : 2;
    }
    // Equality means the memo has no members beyond the 50 rows kept.
    EXPECT_EQ(i, members.size());
    EXPECT_EQ(entries, 90);
    EXPECT_EQ(quint32(memo->interface.find(QStringView(u"About"))->dispid), 0x600300E5u);
    // ShowAboutBox: 0x6003006C + 0xAD = 0x60030119, looked up by name here and so independent of
    // member order.
    EXPECT_EQ(quint32(memo->interface.find(QStringView(u"ShowAboutBox"))->dispid), 0x60030119u);
}

TEST(MemoraTypeLibrary, IdentityEventsAndEnumerations)
{
    const TypeLibrary lib = inputLibrary("memora/Memora.typelib.json");
    // Entrix's library is the reference that the memo's events and enumerations are compared to.
    const TypeLibrary entrixLib = entrixLibrary();
    EXPECT_EQ(lib.name, "Memora");
    EXPECT_EQ(lib.version, "3.0");
    EXPECT_TRUE(lib.flags.contains("control"));
    EXPECT_EQ(lib.libid, QUuid("{FC1705C3-B007-48DE-998D-BD3B857A91D3}"));
    const ClassInfo *memo = lib.findClass(QStringView(u"MemoTextBox"));
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->clsid, QUuid("{3B907445-BCC0-48D2-ADA3-B206B3B3A85E}"));
    EXPECT_EQ(memo->progId, "Memora.MemoTextBox");
    EXPECT_TRUE(memo->control);
    EXPECT_EQ(memo->interface.name, "_MemoTextBox");
    EXPECT_EQ(memo->interface.iid, QUuid("{3C473F26-2126-47C7-9828-27AB90618A61}"));
    EXPECT_EQ(memo->interface.flags, QStringList({"dual", "hidden", "nonextensible"}));
    EXPECT_EQ(memo->events.name, "__MemoTextBox");
    EXPECT_EQ(memo->events.iid, QUuid("{76770C8C-76D9-49CD-802E-BB0C428D294A}"));

    // The events of Entrix less ItemSelect, each numbered one lower, with the same arguments.
    const char *events[] = {"Change", "Resize", "Click", "DblClick", "KeyDown", "KeyPress", "KeyUp",
                            "MouseDown", "MouseMove", "MouseUp", "OLECompleteDrag", "OLEDragDrop",
                            "OLEDragOver", "OLEGiveFeedback", "OLESetData", "OLEStartDrag", "Validate",
                            "Show", "Hide", "Error"};
    const ClassInfo *entrix = entrixLib.findClass(QStringView(u"Entrix"));
    ASSERT_TRUE(entrix);
    // Entrix's 21 events less ItemSelect.
    ASSERT_EQ(memo->events.members.size(), 20);
    for (int i = 0; i < 20; ++i) {
        const MemberInfo &e = memo->events.members.at(i);
        EXPECT_EQ(e.name, events[i]);
        EXPECT_EQ(e.dispid, i + 1) << events[i];
        // find matches by name, so the pairing holds even though each Entrix DISPID is one higher.
        const MemberInfo *same = entrix->events.find(QString::fromLatin1(events[i]));
        ASSERT_TRUE(same) << events[i];
        // Parameters are matched position by position against the Entrix event of the same name,
        // so a reordered argument list fails.
        ASSERT_EQ(e.params.size(), same->params.size()) << events[i];
        for (qsizetype p = 0; p < e.params.size(); ++p) {
            EXPECT_EQ(e.params[p].name, same->params[p].name) << events[i];
            EXPECT_EQ(e.params[p].type, same->params[p].type) << events[i];
            EXPECT_TRUE(e.params[p].byRef) << events[i];
        }
    }

    // Its own copies of both enumerations: own GUIDs, the members and values of Entrix.
    ASSERT_EQ(lib.enums.size(), 2);
    ASSERT_EQ(entrixLib.enums.size(), 2);
    EXPECT_EQ(lib.enums.at(0).name, "AllowedKeys");
    EXPECT_EQ(lib.enums.at(0).guid, QUuid("{33D432CE-F944-477E-AFEA-5B8392CF3214}"));
    // The whole value lists must be equal, names and numbers, while the GUIDs differ.
    EXPECT_EQ(lib.enums.at(0).values, entrixLib.enums.at(0).values);
    EXPECT_EQ(lib.enums.at(0).values.value(15).first, "zel Mobile Numbers ");
    EXPECT_EQ(lib.enums.at(1).name, "sOnError");
    EXPECT_EQ(lib.enums.at(1).guid, QUuid("{EE4158F6-917C-463F-994E-B16FCD609E5E}"));
    EXPECT_EQ(lib.enums.at(1).values, entrixLib.enums.at(1).values);
}
