#pragma once

// The embedded web page of the windows that show a portal page. Made through a factory that tests
// replace, so that no browser engine starts in the offscreen tests. The real view starts the
// browser engine only when it is first shown; until then it keeps the address it was given.

#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class WebView : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual void load(const QUrl &url) = 0;
    virtual QUrl url() const = 0;
};

using WebViewFactory = std::function<std::unique_ptr<WebView>(QWidget *parent)>;

// A web view from the current factory: Qt WebEngine when the build has it.
std::unique_ptr<WebView> createWebView(QWidget *parent);

// Replaces the factory for its lifetime (tests), restoring the previous one afterwards.
class ScopedWebViewFactory {
public:
    explicit ScopedWebViewFactory(WebViewFactory factory);
    ~ScopedWebViewFactory();
    ScopedWebViewFactory(const ScopedWebViewFactory &) = delete;
    ScopedWebViewFactory &operator=(const ScopedWebViewFactory &) = delete;

private:
    WebViewFactory m_saved;
};
