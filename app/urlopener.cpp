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

void openExternalUrl(const QUrl& url)
{
    if (currentSink()) {
        currentSink()(url);
        return;
    }
    // A missing document or an address nobody handles goes unreported.
    QDesktopServices::openUrl(url);
}

void setUrlSink(UrlSink sink)
{
    currentSink() = std::move(sink);
}
