#pragma once

#include "platform/com/ComTypes.h"

#include <QByteArray>
#include <QList>
#include <QMetaMethod>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace lumaro::com {

// The type library of a control or class library: its identity, its classes with their
// default and event interfaces (every member with its DISPID), enumerations and records.
// It is written once per library as a JSON document (the one table of names, GUIDs and
// DISPIDs), compiled into the library as its resource TYPELIB 1, read by the library's
// registration and by every host that calls the library's objects by name or DISPID.

enum class MemberKind { Method, Property };

struct ParamInfo {
    QString name;
    QString type;          // automation type as the library documents it: BSTR, long, short, ...
    bool byRef = false;    // the callee may write the caller's variable
    bool optional = false;
};

struct MemberInfo {
    QString name;
    DispId dispid = 0;
    MemberKind kind = MemberKind::Method;
    QString type;          // a method's result or a property's type; empty: no result
    bool readOnly = false; // properties only
    QList<ParamInfo> params;
    QString description;
};

struct InterfaceInfo {
    QString name;
    QUuid iid;
    QStringList flags;     // dual, hidden, nonextensible, source, ...
    QList<MemberInfo> members;

    bool isNull() const { return iid.isNull(); }
    // Names match without regard to letter case, as GetIDsOfNames does.
    const MemberInfo *find(QStringView name) const;
    const MemberInfo *find(DispId dispid) const;
};

struct ClassInfo {
    QString name;
    QUuid clsid;
    QString progId;
    bool creatable = true;
    bool control = false;
    InterfaceInfo interface;
    InterfaceInfo events;  // null when the class raises no events
};

struct EnumInfo {
    QString name;
    QUuid guid;
    QList<QPair<QString, qint32>> values;
};

struct RecordInfo {
    QString name;
    QUuid guid;
    QList<ParamInfo> fields;
};

struct TypeLibrary {
    QString name;
    QUuid libid;
    QString version;
    qint32 lcid = 0;
    QStringList flags;
    QList<ClassInfo> classes;
    QList<EnumInfo> enums;
    QList<RecordInfo> records;

    const ClassInfo *findClass(const QUuid &clsid) const;
    const ClassInfo *findClass(QStringView name) const;

    // Reads and checks a type library document; nullopt with the reason in *error.
    static std::optional<TypeLibrary> parse(const QByteArray &json, QString *error = nullptr);
    // Reads the type library resource that a loaded library carries.
    static std::optional<TypeLibrary> loadResource(const QString &libraryName, QString *error = nullptr);
};

// Where a library keeps its type library among the Qt resources of the process.
QString typeLibraryResourcePath(const QString &libraryName);

// The meta-object members that carry a type library member. Methods and signals match
// by name and parameter count; a property with parameters is carried by the invokable
// methods Name(params) and setName(params, value).
std::optional<QMetaMethod> findMetaMethod(const QMetaObject &meta, QStringView name, int paramCount,
                                          QMetaMethod::MethodType kind);

// The invokable that writes a property with parameters: Cell -> setCell.
QString propertySetterName(const QString &name);

// Everything in the class's interfaces that its meta-object does not carry; empty when
// the class can serve its type library.
QStringList verifyBinding(const ClassInfo &info, const QMetaObject &meta);

}  // namespace lumaro::com
