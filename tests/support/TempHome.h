#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace lumaro::test {

// A fresh program folder for one test: LUMARO_HOME points at it while the object lives.
class TempHome {
public:
    TempHome();
    ~TempHome();

    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

}  // namespace lumaro::test
