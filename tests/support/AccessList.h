#pragma once

#include <QString>

namespace lumaro::test {

// Adds an entry to the file's or folder's access list with the system's own tool, as an
// administrator would: setfacl -m <entry> <path>, for example "u:60000:rwx" or
// "g:60004:rwx". False when the tool is missing or refused.
bool addAccessEntry(const QString &path, const QString &entry);

}  // namespace lumaro::test
