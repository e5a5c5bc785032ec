#pragma once

#include <QString>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

namespace lumaro::platform {

// Who, besides its owner, may write to a file or folder and is neither the user running
// the program, root, nor a member of a group the user is in (his team): every user (the
// mode's bits for others), the file's group when the user is not in it, or an entry of
// its access list (ACL) that gives write to another user or to a group the user is not
// in, the list's mask applied as the kernel applies it. Nothing when there is no one.
// The user's groups are the ones the kernel checks his access with (his effective and
// supplementary groups): root is in its own group only, unless it was put in others.
//
// `handle` is an open handle on the file (an O_PATH one will do) and `st` its stat; the
// access list is read through the handle, never by the file's name. A list that cannot
// be read counts as one that gives write to others. The message part returned names who
// may write, for example "the group staff (group ID 50), which this user is not in".
std::optional<QString> otherWriters(int handle, const struct stat &st);

// Whether the user is in the group, as the kernel sees it when it checks his access: his
// effective group or one of his supplementary groups.
bool userInGroup(gid_t group);

}  // namespace lumaro::platform
