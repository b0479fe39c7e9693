/*
 * Clears, and later restores, the calling thread's two file-access capabilities through raw
 * capget/capset calls on the version-3, two-word layout. The constructor saves both effective
 * words before clearing the bits. Only if that drop succeeded does the destructor reread the sets
 * and write the saved effective words back.
 */
#include "file_rights.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zelt::test {
namespace {

// Both capabilities are numbered below 32, so both bits live in the first of the two 32-bit words,
// and only data[0] is changed.
constexpr unsigned kFileRights = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// The calling thread's capability sets (a pid of 0 is the calling thread).
bool readRights(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool writeRights(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

WithoutRootsFileRights::WithoutRootsFileRights()
{
    __user_cap_data_struct data[2] = {};
    if (!readRights(data))
        return;
    m_effective[0] = data[0].effective;
    m_effective[1] = data[1].effective;
    // With neither right held there is nothing to drop, and m_dropped stays false, so the
    // destructor writes nothing back.
    if ((data[0].effective & kFileRights) == 0) {
        m_without = true;
        return;
    }
    // Only the effective bits are cleared; the permitted set still holds them, which is what lets
    // the destructor raise them again.
    data[0].effective &= ~kFileRights;
    m_dropped = writeRights(data);
    m_without = m_dropped;
}

WithoutRootsFileRights::~WithoutRootsFileRights()
{
    if (!m_dropped)
        return;
    __user_cap_data_struct data[2] = {};
    if (!readRights(data))
        return;
    data[0].effective = m_effective[0];
    data[1].effective = m_effective[1];
    writeRights(data);
}

} // namespace zelt::test
