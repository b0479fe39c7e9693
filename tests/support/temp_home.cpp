/*
 * Points ZELT_HOME at a fresh temporary folder while the object lives, then restores the earlier
 * value, or unsets the variable when none was set before.
 */
#include "temp_home.h"

#include <gtest/gtest.h>

namespace zelt::test {

TempHome::TempHome()
{
    if (!m_dir.isValid())
        ADD_FAILURE() << "cannot create a temporary base folder: " << m_dir.errorString().toStdString();
    // The earlier state is read before the variable is overwritten, so it can be restored; an
    // invalid folder only records a failure and the variable is still set.
    m_hadPrevious = qEnvironmentVariableIsSet("ZELT_HOME");
    m_previous = qgetenv("ZELT_HOME");
    qputenv("ZELT_HOME", m_dir.path().toUtf8());
}

TempHome::~TempHome()
{
    if (m_hadPrevious)
        qputenv("ZELT_HOME", m_previous);
    else
        qunsetenv("ZELT_HOME");
}

} // namespace zelt::test
