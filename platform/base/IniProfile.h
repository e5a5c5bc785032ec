#pragma once

#include "platform/base/ProfileDocument.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace lumaro::platform {

// Private-profile (INI) files with the semantics the system relies on: sections and
// keys match without regard to letter case, names and values are trimmed, a value in
// matching quotes loses them, reads go through a fixed-size ANSI buffer, a write
// creates the file, the section and the key as needed and replaces the file atomically.
// Every reader sees the last value written, as if each call read the file: the parsed
// file is kept in memory and read again only when its size, time or inode changed.
// A write changes only the bytes of the lines it writes; a file keeps the encoding it
// was read in (GBK, or UTF-8, see AnsiText), and a new file is GBK.

// How a file is read: as data, or as a file whose content the program acts on (the
// settings file), which is used only where the user could write it (see ObeyedFile.h); a
// file refused so reads as a missing one, and profileRefusal says why.
enum class ProfileUse { Data, Obeyed };

// The value of the key, or defaultValue when the file, the section or the key is
// missing; cut so that its GBK form fits bufferSize - 1 bytes.
QString readProfileString(const QString &file, const QString &section, const QString &key,
                          const QString &defaultValue = {}, int bufferSize = 500,
                          ProfileUse use = ProfileUse::Data);

// The leading whole number of the key's value (optional sign, then digits); 0 when the
// value has none, defaultValue when the key is missing.
int readProfileInt(const QString &file, const QString &section, const QString &key,
                   int defaultValue = 0, ProfileUse use = ProfileUse::Data);

// The keys of a section in file order; empty when the file or the section is missing.
QStringList readProfileKeys(const QString &file, const QString &section, ProfileUse use = ProfileUse::Data);

// Why the file, read with ProfileUse::Obeyed as it is now, is not used; nothing when it is
// (or is missing).
std::optional<QString> profileRefusal(const QString &file);

// The same reads on a document parsed from bytes read elsewhere (a file read through a
// handle, as readObeyed reads one).
QString profileString(const ProfileDocument &document, const QString &section, const QString &key,
                      const QString &defaultValue = {}, int bufferSize = 500);
int profileInt(const ProfileDocument &document, const QString &section, const QString &key, int defaultValue = 0);

// Who may read the file a write leaves: Usual keeps the mode of the file replaced (a new
// file gets the mode of new files, 0666 less the umask); OwnerOnly, for a file that holds
// secrets, makes it 0600 whether it is new or was readable by others before. The
// replacement is 0600 from its creation on, so no one else can open it meanwhile.
enum class ProfileAccess { Usual, OwnerOnly };

// Writes key=value into the section. Returns false when the file could not be written;
// the old file is then left as it was. Names that would break the file (empty, holding
// a line break, '=' in a key, ']' in a section) and texts the file's encoding cannot
// hold are refused the same way.
// With ProfileUse::Obeyed the rest of the file is kept as it is read obeyed: a file that
// reading refuses is not written either, so nothing of it is carried into the new file.
bool writeProfileString(const QString &file, const QString &section, const QString &key,
                        const QString &value, ProfileAccess access = ProfileAccess::Usual,
                        ProfileUse use = ProfileUse::Data);

// Several writes in one atomic replacement of the file: all of them or none.
bool writeProfileStrings(const QString &file, const std::vector<ProfileWrite> &writes,
                         ProfileAccess access = ProfileAccess::Usual, ProfileUse use = ProfileUse::Data);

}  // namespace lumaro::platform
