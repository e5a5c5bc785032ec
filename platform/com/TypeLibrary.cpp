/*
 * Turns a type library JSON document into a TypeLibrary and checks it, then looks up its classes
 * and members and matches them against a Qt meta-object. parse drives readLibrary, which descends
 * through readClass, readInterface, readParams and readDispId. Each helper calls fail at the first
 * fault, and only parse catches the ParseError this throws, so one message leaves through *error
 * and nothing partial is returned. verifyBinding uses findMetaMethod and propertySetterName to
 * list every member and event the meta-object cannot carry.
 */
#include "platform/com/TypeLibrary.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QSet>

namespace lumaro::com {
namespace {

// Parsing stops at the first fault; the message names where it is.
struct ParseError {
    QString message;
};

// Only helpers called beneath parse may use this, because no other code catches the throw.
[[noreturn]] void fail(const QString &message)
{
    throw ParseError{message};
}

// A key that is absent, null, a number or an empty string all count as missing. The where text
// starts the message, as in "class: "name" is missing".
QString requiredText(const QJsonObject &o, const char *key, const QString &where)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString() || v.toString().isEmpty())
        fail(QStringLiteral("%1: \"%2\" is missing").arg(where, QLatin1String(key)));
    return v.toString();
}

// The text must be present first, and guidFromText must then make a non-null GUID of it.
QUuid requiredGuid(const QJsonObject &o, const char *key, const QString &where)
{
    const QUuid guid = guidFromText(requiredText(o, key, where));
    if (guid.isNull())
        fail(QStringLiteral("%1: \"%2\" is no GUID").arg(where, QLatin1String(key)));
    return guid;
}

// Anything that is not an array gives an empty list. An item that is not a string becomes an empty
// string rather than a fault.
QStringList textList(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &item : v.toArray())
        out << item.toString();
    return out;
}

// DISPIDs are written as "0x6803002A" (as the type library viewers show them) or as
// plain numbers, negative ones included (-512 is the standard Font DISPID).
DispId readDispId(const QJsonValue &v, const QString &where)
{
    // A JSON number is accepted from -2147483648 to 4294967295, which covers both the signed and
    // the unsigned 32-bit ranges. A negative number goes through qint64 to quint32 and so keeps
    // its 32-bit pattern. A fraction such as 1.5 passes the range but fails the whole-number test
    // and ends as no number.
    if (v.isDouble()) {
        const double d = v.toDouble();
        // The range first: converting a double beyond any integer (1e+300) is undefined.
        if (!(d >= -2147483648.0 && d <= 4294967295.0))
            fail(QStringLiteral("%1: the DISPID %2 is out of range").arg(where).arg(d));
        if (d == double(qint64(d)))
            return DispId(quint32(qint64(d)));
    } else if (v.isString()) {
        const QString text = v.toString().trimmed();
        bool ok = false;
        // Hex text, with "0x" or "0X", covers the full unsigned range. Decimal text goes through
        // toInt and so takes only the signed range, which means "4294967295" written in decimal is
        // refused.
        if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
            const quint32 value = text.mid(2).toUInt(&ok, 16);
            if (ok)
                return DispId(value);
        } else {
            const qint32 value = text.toInt(&ok, 10);
            if (ok)
                return value;
        }
    }
    // Every other shape ends here: a bool, null, an object, an absent key or text that does not
    // parse.
    fail(QStringLiteral("%1: the DISPID is no number").arg(where));
}

// Serves both method parameters and record fields. Names must be present and distinct ignoring
// case, so "Row" after "row" fails. The type may stay empty, and byref and optional default to
// false.
QList<ParamInfo> readParams(const QJsonValue &v, const QString &where)
{
    QList<ParamInfo> out;
    QSet<QString> seen;
    for (const QJsonValue &item : v.toArray()) {
        const QJsonObject p = item.toObject();
        ParamInfo param;
        param.name = requiredText(p, "name", where);
        param.type = p.value(QLatin1String("type")).toString();
        param.byRef = p.value(QLatin1String("byref")).toBool();
        param.optional = p.value(QLatin1String("optional")).toBool();
        if (seen.contains(param.name.toLower()))
            fail(QStringLiteral("%1: parameter %2 twice").arg(where, param.name));
        seen.insert(param.name.toLower());
        out << param;
    }
    return out;
}

InterfaceInfo readInterface(const QJsonObject &o, const QString &where, bool events)
{
    InterfaceInfo info;
    info.name = requiredText(o, "name", where);
    // The place named in the iid's message joins the caller's where and the interface name, for
    // example "Grid IGrid".
    info.iid = requiredGuid(o, "iid", where + QLatin1Char(' ') + info.name);
    info.flags = textList(o.value(QLatin1String("flags")));
    QSet<QString> names;
    QSet<DispId> ids;
    // Each member is read fully before the clash checks run, so a fault inside a member is
    // reported ahead of a name or DISPID it shares with an earlier member. Names must be unique
    // ignoring case, and DISPIDs must be unique within this interface only.
    for (const QJsonValue &item : o.value(QLatin1String("members")).toArray()) {
        const QJsonObject m = item.toObject();
        MemberInfo member;
        member.name = requiredText(m, "name", info.name);
        const QString memberWhere = info.name + QLatin1Char('.') + member.name;
        member.dispid = readDispId(m.value(QLatin1String("dispid")), memberWhere);
        // An absent kind means a method; any other text than method or property fails.
        const QString kind = m.value(QLatin1String("kind")).toString(QStringLiteral("method"));
        if (kind == QLatin1String("property"))
            member.kind = MemberKind::Property;
        else if (kind != QLatin1String("method"))
            fail(QStringLiteral("%1: kind \"%2\" is neither method nor property").arg(memberWhere, kind));
        // Event interfaces hold only methods, because verifyBinding matches each event to a
        // signal.
        if (events && member.kind != MemberKind::Method)
            fail(QStringLiteral("%1: an event is no property").arg(memberWhere));
        member.type = m.value(QLatin1String("type")).toString();
        member.readOnly = m.value(QLatin1String("readonly")).toBool();
        member.params = readParams(m.value(QLatin1String("params")), memberWhere);
        member.description = m.value(QLatin1String("description")).toString();
        if (member.kind == MemberKind::Property && member.type.isEmpty())
            fail(QStringLiteral("%1: a property needs a type").arg(memberWhere));
        if (names.contains(member.name.toLower()))
            fail(QStringLiteral("%1: the name is used twice").arg(memberWhere));
        if (ids.contains(member.dispid))
            fail(QStringLiteral("%1: DISPID %2 is used twice").arg(memberWhere).arg(member.dispid));
        names.insert(member.name.toLower());
        ids.insert(member.dispid);
        info.members << member;
    }
    return info;
}

bool validProgId(const QString &progId)
{
    // The Windows rules: at most 39 characters, no leading digit, letters, digits and dots.
    if (progId.isEmpty() || progId.size() > 39 || progId.at(0).isDigit())
        return false;
    // Underscore is accepted as well. The check c.unicode() > 127 turns away non-ASCII letters
    // that isLetterOrNumber would pass. For example, "Sheet.Grid.1" passes, while "1Grid" and a
    // 40-character text do not.
    for (QChar c : progId) {
        if (!(c.isLetterOrNumber() || c == u'.' || c == u'_') || c.unicode() > 127)
            return false;
    }
    return true;
}

ClassInfo readClass(const QJsonObject &o)
{
    ClassInfo info;
    info.name = requiredText(o, "name", QStringLiteral("class"));
    info.clsid = requiredGuid(o, "clsid", info.name);
    // Only a creatable class needs a valid ProgID, so a noncreatable class may leave it empty.
    info.creatable = o.value(QLatin1String("creatable")).toBool(true);
    info.control = o.value(QLatin1String("control")).toBool(false);
    info.progId = o.value(QLatin1String("progid")).toString();
    if (info.creatable && !validProgId(info.progId))
        fail(QStringLiteral("%1: \"%2\" is no program identifier").arg(info.name, info.progId));
    const QJsonValue iface = o.value(QLatin1String("interface"));
    if (!iface.isObject())
        fail(QStringLiteral("%1: the default interface is missing").arg(info.name));
    info.interface = readInterface(iface.toObject(), info.name, false);
    // Without an events object, events keeps a default InterfaceInfo, whose null iid makes isNull
    // true.
    const QJsonValue events = o.value(QLatin1String("events"));
    if (events.isObject())
        info.events = readInterface(events.toObject(), info.name, true);
    return info;
}

TypeLibrary readLibrary(const QJsonObject &o)
{
    TypeLibrary lib;
    lib.name = requiredText(o, "library", QStringLiteral("type library"));
    lib.libid = requiredGuid(o, "libid", lib.name);
    lib.version = requiredText(o, "version", lib.name);
    lib.lcid = o.value(QLatin1String("lcid")).toInt(0);
    lib.flags = textList(o.value(QLatin1String("flags")));
    QSet<QUuid> clsids;
    for (const QJsonValue &item : o.value(QLatin1String("classes")).toArray()) {
        ClassInfo info = readClass(item.toObject());
        // A class clashes with one already added by CLSID or by a name that is equal ignoring
        // case, since findClass compares without case.
        if (clsids.contains(info.clsid) || lib.findClass(QStringView(info.name)))
            fail(QStringLiteral("%1: the class is declared twice").arg(info.name));
        clsids.insert(info.clsid);
        lib.classes << info;
    }
    // This is checked after the loop, so an absent or empty classes array fails the whole library.
    if (lib.classes.isEmpty())
        fail(QStringLiteral("%1: the library declares no class").arg(lib.name));
    for (const QJsonValue &item : o.value(QLatin1String("enums")).toArray()) {
        const QJsonObject e = item.toObject();
        EnumInfo info;
        info.name = requiredText(e, "name", QStringLiteral("enum"));
        info.guid = guidFromText(e.value(QLatin1String("guid")).toString());
        for (const QJsonValue &v : e.value(QLatin1String("values")).toArray()) {
            const QJsonObject pair = v.toObject();
            // Enum values go unchecked: a missing name reads as empty and a non-numeric value
            // reads as 0.
            info.values.append({pair.value(QLatin1String("name")).toString(),
                                pair.value(QLatin1String("value")).toInt()});
        }
        lib.enums << info;
    }
    for (const QJsonValue &item : o.value(QLatin1String("records")).toArray()) {
        const QJsonObject r = item.toObject();
        RecordInfo info;
        info.name = requiredText(r, "name", QStringLiteral("record"));
        info.guid = guidFromText(r.value(QLatin1String("guid")).toString());
        // The record's name becomes the place named in field messages, and field names must be
        // distinct ignoring case.
        info.fields = readParams(r.value(QLatin1String("fields")), info.name);
        lib.records << info;
    }
    return lib;
}

}  // namespace

// Returns the first match of a linear scan. The pointer points into members, so it is usable only
// while that list is unchanged.
const MemberInfo *InterfaceInfo::find(QStringView name) const
{
    for (const MemberInfo &m : members) {
        if (QStringView(m.name).compare(name, Qt::CaseInsensitive) == 0)
            return &m;
    }
    return nullptr;
}

const MemberInfo *InterfaceInfo::find(DispId dispid) const
{
    for (const MemberInfo &m : members) {
        if (m.dispid == dispid)
            return &m;
    }
    return nullptr;
}

const ClassInfo *TypeLibrary::findClass(const QUuid &clsid) const
{
    for (const ClassInfo &c : classes) {
        if (c.clsid == clsid)
            return &c;
    }
    return nullptr;
}

const ClassInfo *TypeLibrary::findClass(QStringView className) const
{
    for (const ClassInfo &c : classes) {
        if (QStringView(c.name).compare(className, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

std::optional<TypeLibrary> TypeLibrary::parse(const QByteArray &json, QString *error)
{
    QJsonParseError jsonError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &jsonError);
    try {
        // A syntax error becomes a ParseError inside the try, so it reaches *error like any other
        // fault. The offset is where in the input parsing stopped.
        if (jsonError.error != QJsonParseError::NoError)
            fail(QStringLiteral("not JSON: %1 at %2").arg(jsonError.errorString()).arg(jsonError.offset));
        if (!doc.isObject())
            fail(QStringLiteral("not a type library document"));
        return readLibrary(doc.object());
    } catch (const ParseError &e) {
        // error may be null. It is written only on failure, so a caller's text stays as it was
        // after a success.
        if (error)
            *error = e.message;
        return std::nullopt;
    }
}

std::optional<TypeLibrary> TypeLibrary::loadResource(const QString &libraryName, QString *error)
{
    QFile file(typeLibraryResourcePath(libraryName));
    // A resource that is not there fails here with its own message; a document that is there but
    // faulty fails in parse.
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("no type library resource for %1").arg(libraryName);
        return std::nullopt;
    }
    return parse(file.readAll(), error);
}

QString typeLibraryResourcePath(const QString &libraryName)
{
    // Example: "Grid" gives ":/lumaro/com/Grid/typelib.json".
    return QStringLiteral(":/lumaro/com/%1/typelib.json").arg(libraryName);
}

std::optional<QMetaMethod> findMetaMethod(const QMetaObject &meta, QStringView name, int paramCount,
                                          QMetaMethod::MethodType kind)
{
    // Newest first, so a class can override a member of its base class.
    for (int i = meta.methodCount() - 1; i >= 0; --i) {
        const QMetaMethod m = meta.method(i);
        // Asking for Signal matches only signals; any other kind matches every non-signal, slots
        // and invokable methods alike. Names compare with case, unlike in InterfaceInfo::find.
        const bool kindMatches = kind == QMetaMethod::Signal
                                     ? m.methodType() == QMetaMethod::Signal
                                     : m.methodType() != QMetaMethod::Signal;
        if (kindMatches && m.parameterCount() == paramCount && QLatin1String(m.name()) == name)
            return m;
    }
    return std::nullopt;
}

QString propertySetterName(const QString &name)
{
    // Only the first letter is upper-cased: "cell" gives "setCell", and an empty name gives "set".
    return QStringLiteral("set") + (name.isEmpty() ? name : name.at(0).toUpper() + name.mid(1));
}

QStringList verifyBinding(const ClassInfo &info, const QMetaObject &meta)
{
    QStringList problems;
    const auto where = [&](const MemberInfo &m) { return info.interface.name + QLatin1Char('.') + m.name; };
    // Every member is checked, and the problems are collected rather than stopping at the first.
    for (const MemberInfo &m : info.interface.members) {
        const int n = int(m.params.size());
        if (m.kind == MemberKind::Method) {
            if (!findMetaMethod(meta, m.name, n, QMetaMethod::Method))
                problems << QStringLiteral("%1: no invokable method %2 with %3 parameters").arg(where(m), m.name).arg(n);
            continue;
        }
        // A property without parameters must be a Q_PROPERTY of the same name that can be read,
        // and also written unless the member is read-only.
        if (n == 0) {
            const int index = meta.indexOfProperty(m.name.toLatin1().constData());
            if (index < 0) {
                problems << QStringLiteral("%1: no Q_PROPERTY %2").arg(where(m), m.name);
                continue;
            }
            const QMetaProperty p = meta.property(index);
            if (!p.isReadable())
                problems << QStringLiteral("%1: the property cannot be read").arg(where(m));
            if (!m.readOnly && !p.isWritable())
                problems << QStringLiteral("%1: the property cannot be written").arg(where(m));
            continue;
        }
        // A property with parameters needs a getter with n parameters and, unless it is read-only,
        // a setter with one more parameter for the value. For example, Cell(row, col) needs Cell
        // with 2 parameters and setCell with 3.
        if (!findMetaMethod(meta, m.name, n, QMetaMethod::Method))
            problems << QStringLiteral("%1: no invokable %2 with %3 parameters").arg(where(m), m.name).arg(n);
        const QString setter = propertySetterName(m.name);
        if (!m.readOnly && !findMetaMethod(meta, setter, n + 1, QMetaMethod::Method))
            problems << QStringLiteral("%1: no invokable %2 with %3 parameters").arg(where(m), setter).arg(n + 1);
    }
    // A class without events has an empty members list here, so this loop checks nothing.
    for (const MemberInfo &e : info.events.members) {
        if (!findMetaMethod(meta, e.name, int(e.params.size()), QMetaMethod::Signal))
            problems << QStringLiteral("%1.%2: no signal with %3 parameters").arg(info.events.name, e.name).arg(e.params.size());
    }
    return problems;
}

}  // namespace lumaro::com
