// A request to end the program from outside (SIGTERM, as a session's end or
// a script sends it, or SIGINT from a terminal) closes the main map window,
// so the program quits the usual way: logout, placements saved, components
// released. Before that window exists the program ends at once.
#pragma once

namespace zennet {

// Blocks both signals in the calling thread, and so in every thread started
// after it, and starts the thread that waits for them. Call first in main.
void HandleTerminationRequests();

}  // namespace zennet
