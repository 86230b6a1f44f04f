// The system opener for web addresses and the replaceable launcher the plug-in calls.
#include "vexo/UrlLauncher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace vexo {
namespace {

#if defined(__APPLE__)
constexpr const char* kOpener = "open";
#else
constexpr const char* kOpener = "xdg-open";
#endif

UrlLauncher gLauncher = launchUrlWithSystemOpener;

// Openers started and not yet collected. A plug-in may not take SIGCHLD from its host, and
// waiting would stall the editor while an opener runs the browser in the foreground, so ended
// children are collected without blocking on the next launch. The table is small: a user
// clicks a link a few times, and a full table only means one more zombie until the host exits.
constexpr int kMaxPendingOpeners = 8;
pid_t gPending[kMaxPendingOpeners] = {};

void collectEndedOpeners() {
    for (pid_t& pid : gPending) {
        if (pid <= 0) continue;
        const pid_t r = waitpid(pid, nullptr, WNOHANG);
        // Collected, or no longer ours (the host reaps children itself): forget it either way.
        if (r == pid || (r < 0 && errno == ECHILD)) pid = 0;
    }
}

void remember(pid_t child) {
    for (pid_t& pid : gPending)
        if (pid == 0) {
            pid = child;
            return;
        }
}

}  // namespace

void launchUrlWithSystemOpener(const char* url) {
    if (!url || !*url) return;
    collectEndedOpeners();

    // The opener starts clean: default signal handling and no blocked signals whatever the host
    // set up, standard input from /dev/null and none of the host's other descriptors (audio
    // devices, sockets) handed on to the browser.
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) return;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        posix_spawnattr_destroy(&attr);
        return;
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif

    char* const argv[] = {const_cast<char*>(kOpener), const_cast<char*>(url), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, kOpener, &actions, &attr, argv, environ) == 0) remember(child);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
}

UrlLauncher setUrlLauncher(UrlLauncher launcher) {
    const UrlLauncher previous = gLauncher;
    gLauncher = launcher ? launcher : launchUrlWithSystemOpener;
    return previous;
}

void openUrl(const char* url) {
    if (url && *url) gLauncher(url);
}

}  // namespace vexo
