#pragma once
// Pages the browser could not show. A page of tens of megabytes can end the
// browser's renderer (out of memory) or fail to load, and the view is left
// blank with no word: the window then says so once, with the page's size and
// how to make it smaller, and the next page shown starts afresh.

#include <cstdint>
#include <functional>
#include <string>

#include "report/page_size.h"

namespace webview {
class IBrowser;
}

namespace dashboard {

// "El visor no pudo mostrar la página (52,3 MB)..." with the size as the regional
// settings write it, and the advice the size messages give for `page`; a page
// not described (the default) gets the period only.
std::string pageFailureMessage(uintmax_t bytes, const report::PageShape& page = {});

// What the window says before it shows a page file: the file and what page it holds.
using PageAnnouncer = std::function<void(const std::string& path, const report::PageShape& page)>;

// Chains onto the browser's callbacks (set them first): every page file the
// browser accepts to show is watched until the next one; when its renderer
// ends or the browser cannot load it, one message is shown, and the window's
// own load handler hears a failed load if it was still waiting for the page.
// The message advises for the page last announced of that file; a file the
// browser reaches otherwise is not described.
PageAnnouncer watchPageFailures(webview::IBrowser& browser);

}  // namespace dashboard
