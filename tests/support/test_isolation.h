#pragma once

namespace zelt::test {

// CTest runs each test in a process of its own, a developer runs a test program whole: so that a test passes
// either way, what an earlier test of the same process left in the application object is cleared before it
// starts (a quit that ended no event loop, windows closed but not yet deleted). Called once by the main() of
// each test program that makes an application object, after making it and before RUN_ALL_TESTS().
void startEachTestAfresh();

} // namespace zelt::test
