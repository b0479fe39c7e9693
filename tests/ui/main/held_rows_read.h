#pragma once

#include "ui/main/page_refresh.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace zelt::test {

// Holds the profiles page's rows read ahead back from the window until released (at the latest when it
// goes), and notes the pages whose rows have been read. As the pages are filled in order, every page
// after the profiles page waits too, its rows read before anything the test adds.
class HeldProfilesRead
{
public:
    HeldProfilesRead()
    {
        // The reading threads keep the state while they use it.
        ui::setRowsReadAheadHook([state = m_state](Databases::ContentsPage page) {
            std::unique_lock lock(state->mutex);
            state->read |= page;
            if (page == Databases::ContentsPage::UserProfiles)
                state->released.wait(lock, [&state] { return state->open; });
        });
    }
    ~HeldProfilesRead()
    {
        release();
        ui::setRowsReadAheadHook({});
    }
    HeldProfilesRead(const HeldProfilesRead &) = delete;
    HeldProfilesRead &operator=(const HeldProfilesRead &) = delete;

    // Whether the rows of all these pages have been read.
    bool read(Databases::ContentsPages pages) const
    {
        const std::lock_guard lock(m_state->mutex);
        return (m_state->read & pages) == pages;
    }
    void release()
    {
        {
            const std::lock_guard lock(m_state->mutex);
            m_state->open = true;
        }
        m_state->released.notify_all();
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable released;
        Databases::ContentsPages read;
        bool open = false;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace zelt::test
