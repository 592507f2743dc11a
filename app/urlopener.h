#pragma once

#include <QUrl>

#include <functional>

// The help commands hand their addresses to the desktop through here.  By
// default QDesktopServices::openUrl opens them; tests install a sink that
// records the URL instead of launching a viewer or a browser, and answers as
// the desktop would.
// False when no program could open the address.
bool openExternalUrl(const QUrl& url);

using UrlSink = std::function<bool(const QUrl&)>;
// An empty sink restores the desktop handler.
void setUrlSink(UrlSink sink);
