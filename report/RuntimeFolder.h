#pragma once

#include <QString>

namespace lumaro::report {

// Qt looks into the user's runtime folder while it makes the application object. When
// XDG_RUNTIME_DIR names none (as under cron), it warns and makes the folder runtime-<user>
// in the temporary folder, which nobody removes. While this object lives, a private folder
// stands in when none is named; it goes with the object, and the variable with it, so the
// programs started later (the office) inherit the environment as it was.
class StandInRuntimeFolder {
public:
    StandInRuntimeFolder();
    ~StandInRuntimeFolder();
    StandInRuntimeFolder(const StandInRuntimeFolder &) = delete;
    StandInRuntimeFolder &operator=(const StandInRuntimeFolder &) = delete;

private:
    QString m_folder;
};

}  // namespace lumaro::report
