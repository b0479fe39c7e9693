#pragma once

#include <QString>
#include <QTemporaryDir>

namespace zelt::test {

// A fresh, empty base folder for one test: sets ZELT_HOME to it for the test's
// lifetime and restores the previous value afterwards.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    QString path() const { return m_dir.path(); }
    // Absolute path of a file or folder below the base folder.
    QString filePath(const QString &relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

} // namespace zelt::test
