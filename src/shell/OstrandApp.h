#pragma once

namespace forvale {

// The process entry: builds the application object and runs it.
int OstrandMain(int argc, char** argv);

} // namespace forvale
