#pragma once

#include <QString>

#include <functional>

// Every failure a command reports goes through here.  By default the text is
// shown in a modal QErrorMessage without parent; tests install a sink that
// records the texts instead of blocking.
void showErrorMessage(const QString& text);

using MessageSink = std::function<void(const QString&)>;
// An empty sink restores the modal message box.
void setMessageSink(MessageSink sink);
