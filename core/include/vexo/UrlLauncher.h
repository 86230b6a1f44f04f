// Opening a web address in the user's browser, behind a hook that tests and the command-line host
// replace so that they see the request instead of starting a browser.
#pragma once

namespace vexo {

// Opens url; returns at once, whatever the opener does afterwards. Main.
using UrlLauncher = void (*)(const char* url);

// Starts the platform's opener ("open" on macOS, "xdg-open" elsewhere) found on PATH, with url as
// its one argument: no shell reads the address. The opener is not waited for; children that have
// ended are collected on the next call. Failures are not reported.
void launchUrlWithSystemOpener(const char* url);

// The launcher the plug-in uses from now on (null restores launchUrlWithSystemOpener); returns
// the one it replaces. Main.
UrlLauncher setUrlLauncher(UrlLauncher launcher);

// Opens url through the current launcher; nothing for a null or empty url. Main.
void openUrl(const char* url);

}  // namespace vexo
