#pragma once

// The sandbox of the web engine behind the HTML viewer. The engine refuses to start its sandbox under
// root and then ends the whole program, unsaved work included.
namespace zelt::platform {

// When the program runs as root, turns the web engine's sandbox off and logs that (the first time
// only); otherwise changes nothing. Call it before the first web view is made: the engine reads the
// setting when it starts. True when the sandbox is off for this reason.
bool turnOffWebEngineSandboxUnderRoot();

} // namespace zelt::platform
