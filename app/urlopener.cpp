/*
 * Passes each address to the installed sink, or to the desktop when none is set, and returns its
 * answer.
 */
#include "urlopener.h"

#include <QDesktopServices>

#include <utility>

namespace {
UrlSink& currentSink()
{
    static UrlSink sink;
    return sink;
}
}  // namespace

bool openExternalUrl(const QUrl& url)
{
    if (currentSink()) return currentSink()(url);
    return QDesktopServices::openUrl(url);
}

void setUrlSink(UrlSink sink)
{
    currentSink() = std::move(sink);
}
