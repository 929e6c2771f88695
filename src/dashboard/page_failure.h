#pragma once
// Pages the browser could not show. A page of tens of megabytes can end the
// browser's renderer (out of memory) or fail to load, and the view is left
// blank with no word: the window then says so once, with the page's size and
// how to make it smaller, and the next page shown starts afresh.

#include <cstdint>
#include <string>

namespace webview {
class IBrowser;
}

namespace dashboard {

// "El visor no pudo mostrar la página (52,3 MB)..." with the size as the regional
// settings write it, and the hint to narrow the period or the account.
std::string pageFailureMessage(uintmax_t bytes);

// Chains onto the browser's callbacks (set them first): every page file the
// browser accepts to show is watched until the next one; when its renderer
// ends or the browser cannot load it, one message is shown, and the window's
// own load handler hears a failed load if it was still waiting for the page.
void watchPageFailures(webview::IBrowser& browser);

}  // namespace dashboard
