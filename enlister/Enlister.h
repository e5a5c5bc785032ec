#pragma once

#include <QString>
#include <QStringList>

// Enlister registers every control library (.ocx) and then every class library (.dll)
// of its own folder by starting regsvr32 /s on each, one after another.
namespace lumaro::enlister {

// Why libraries of this folder must not be registered: the folder, or a folder above
// it, can be changed by another user (a sticky folder such as /tmp still lets others
// add files to it, but not rename what is already in it). Empty when it is safe.
QString unsafeFolderReason(const QString &folder);

// The files to register, in order: every *.ocx, then every *.dll, each group by name
// (letter case ignored, as Windows lists them); hidden files too, folders never.
QStringList librariesToRegister(const QString &folder);

// Starts "regsvr32 /s <library>" for each library with an argument vector and waits
// for each to end before the next, so the registry is never written twice at once.
// The outcome of each registration is not examined. Returns false, with the reason,
// when regsvr32 could not be started.
bool registerAll(const QStringList &libraries, const QString &regsvr32, QString *error);

}  // namespace lumaro::enlister
