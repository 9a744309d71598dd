#pragma once

namespace forvale {

// The process entry: builds the application object, the platform's real services and the one application
// delegate, finishes launching on the first turn of the event loop and runs it until the application quits.
// Returns the process's exit status.
int OstrandMain(int argc, char** argv);

} // namespace forvale
