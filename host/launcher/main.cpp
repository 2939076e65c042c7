// The studio's program. Loading Qt and the host, with their relocations, is the longest step
// before main, and reading the font configuration the longest after it; neither needs the
// other, so the program links neither Qt nor the host: it starts the second on another core,
// then loads the host library beside it.
#include "host/first_frame.h"
#include "host/launcher/host_entry.h"

#include <cstdio>
#include <string>

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

namespace {

constexpr char kHostLibrary[] = "vantrelai_host.so";

// The folder of the program's real path: the host library lives beside it, wherever a link
// to the program was started from.
std::string programFolder()
{
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0)
        return {};
    path.resize(std::size_t(length));
    return path.substr(0, path.rfind('/') + 1);
}

} // namespace

int main(int argc, char *argv[])
{
    first_frame::step("launcher");
    // --help, --version and the intro's decoding child show no text of their own.
    std::jthread fontConfiguration;
    if (argc < 2 || argv[1][0] != '-') {
        fontConfiguration = std::jthread([] {
            FcInit();
            first_frame::step("font configuration read");
        });
    }
    const std::string library = programFolder() + kHostLibrary;
    void *host = ::dlopen(library.c_str(), RTLD_LAZY | RTLD_GLOBAL);
    auto hostMain = host ? reinterpret_cast<HostMain>(::dlsym(host, kHostMainSymbol)) : nullptr;
    if (!hostMain) {
        std::fprintf(stderr, "Cannot load the studio from %s: %s\n", library.c_str(), ::dlerror());
        return 1;
    }
    return hostMain(argc, argv, &fontConfiguration);
}
