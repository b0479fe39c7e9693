#pragma once

// A file's mode as it counts for an ordinary user, in tests that run as root.
namespace zelt::test {

// For as long as the object lives, the calling thread goes without the rights by which root reads, writes
// and searches any file and folder whatever their mode (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH): a folder of
// mode 000 then cannot be read or searched by it, as by an ordinary user. Other threads keep their rights.
// Without those rights to start with (an ordinary user), it changes nothing.
class WithoutRootsFileRights
{
public:
    WithoutRootsFileRights();
    ~WithoutRootsFileRights();
    WithoutRootsFileRights(const WithoutRootsFileRights &) = delete;
    WithoutRootsFileRights &operator=(const WithoutRootsFileRights &) = delete;

    // Whether the thread is without them now.
    bool without() const { return m_without; }

private:
    bool m_without = false;
    bool m_dropped = false;
    unsigned m_effective[2] = {};
};

} // namespace zelt::test
