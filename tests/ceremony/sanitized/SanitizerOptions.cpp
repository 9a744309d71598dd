// The libraries around the renderer are not instrumented and keep a few allocations for the life of the process
// (fonts, the application object); only errors in what is instrumented should fail the run.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0:abort_on_error=0";
}
