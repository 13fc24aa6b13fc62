#pragma once

// A web view without a browser engine, for the offscreen tests (through ScopedWebViewFactory): it
// notes the addresses it is sent to and reports the last as its own.

#include "dialogs/webview.h"

#include <QList>
#include <QUrl>

class RecordingWebView : public WebView {
public:
    using WebView::WebView;
    void load(const QUrl &url) override { loads.append(url); }
    QUrl url() const override { return loads.isEmpty() ? QUrl() : loads.last(); }

    QList<QUrl> loads;
};
