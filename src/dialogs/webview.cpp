#include "dialogs/webview.h"

#include <QVBoxLayout>

#ifdef TOVRANE_HAVE_WEBENGINE
#include <QWebEngineView>
#else
#include "platform/seams.h"
#include <QLabel>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

#ifdef TOVRANE_HAVE_WEBENGINE
class EngineWebView : public WebView {
public:
    explicit EngineWebView(QWidget *parent)
        : WebView(parent)
        , m_view(new QWebEngineView(this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
    }

    void load(const QUrl &url) override { m_view->load(url); }
    QUrl url() const override { return m_view->url(); }

private:
    QWebEngineView *m_view; // child widget
};
#else
// Without an engine in the build the page is offered as a link to the desktop's browser.
class LinkWebView : public WebView {
public:
    explicit LinkWebView(QWidget *parent)
        : WebView(parent)
        , m_label(new QLabel(this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(m_label);
        m_label->setAlignment(Qt::AlignCenter);
        m_label->setTextFormat(Qt::PlainText);
        m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    void load(const QUrl &url) override
    {
        m_url = url;
        m_label->setText(url.toString());
        seams::current().openUrl(url);
    }
    QUrl url() const override { return m_url; }

private:
    QLabel *m_label; // child widget
    QUrl m_url;
};
#endif

WebViewFactory &factory()
{
    static WebViewFactory instance = [](QWidget *parent) -> std::unique_ptr<WebView> {
#ifdef TOVRANE_HAVE_WEBENGINE
        return std::make_unique<EngineWebView>(parent);
#else
        return std::make_unique<LinkWebView>(parent);
#endif
    };
    return instance;
}

} // namespace

std::unique_ptr<WebView> createWebView(QWidget *parent)
{
    return factory()(parent);
}

ScopedWebViewFactory::ScopedWebViewFactory(WebViewFactory replacement)
    : m_saved(factory())
{
    factory() = std::move(replacement);
}

ScopedWebViewFactory::~ScopedWebViewFactory()
{
    factory() = std::move(m_saved);
}
