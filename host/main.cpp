// The program: finds the application module beside itself, loads it and runs its entry.
// It stays free of the UI toolkit so that a broken module is reported with one clear line.
#include "lumora_entry.h"

#include <dlfcn.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string executableDir()
{
    std::vector<char> buf(4096);
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0)
        return ".";
    std::string path(buf.data(), static_cast<size_t>(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string oneLine(const char *text)
{
    std::string s = text ? text : "unknown error";
    for (char &c : s)
        if (c == '\n' || c == '\r')
            c = ' ';
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    // Arguments are taken as the UTF-8 bytes the system hands over; the module decodes them as UTF-8.
    const std::string dataDir = executableDir() + "/data";
    const std::string modulePath = dataDir + "/app.so";

    void *module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "lumora: cannot load the application module %s: %s\n", modulePath.c_str(),
                     oneLine(dlerror()).c_str());
        return 1;
    }
    auto entry = reinterpret_cast<LumoraEntryFn>(dlsym(module, LUMORA_ENTRY_SYMBOL));
    if (!entry) {
        std::fprintf(stderr, "lumora: the application module %s has no entry %s\n", modulePath.c_str(),
                     LUMORA_ENTRY_SYMBOL);
        return 1;
    }

    std::vector<const char *> args(argv, argv + argc);
    const LumoraProject project{dataDir.c_str(), modulePath.c_str(), argc, args.data()};
    const int rc = entry(&project);
    // The module is left loaded: its static objects are torn down at process exit.
    return rc == LUMORA_EXIT_OK || rc == LUMORA_EXIT_USAGE ? rc : 1;
}
