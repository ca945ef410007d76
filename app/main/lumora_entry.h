// The one C interface between the host program and the application module.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

struct LumoraProject {
    const char *assetsPath;   // the "data" folder beside the program
    const char *modulePath;   // the application module that was loaded
    int argc;
    const char *const *argv;  // UTF-8, argv[0] is the program
};

// Return codes of the entry.
enum { LUMORA_EXIT_OK = 0, LUMORA_EXIT_FAILED = 1, LUMORA_EXIT_USAGE = 2 /* a wrong command line */ };

typedef int (*LumoraEntryFn)(const struct LumoraProject *project);

#define LUMORA_ENTRY_SYMBOL "lumora_app_run"

#ifdef __cplusplus
}
#endif
