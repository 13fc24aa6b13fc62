#include "dialogs/webview.h"

#include "platform/seams.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLibrary>
#include <QLoggingCategory>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcWebView, "tovrane.webview")

namespace {

// Without an engine the page is offered as a link to the desktop's browser.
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

#ifdef TOVRANE_HAVE_WEBENGINE
using CreateEngineView = QWidget *(*)(QWidget *parent);

// The engine module's factory, loaded on first use: next to the program, else where the build put
// it. Null (logged once) when it cannot be loaded.
CreateEngineView engineFactory()
{
    static const CreateEngineView factory = []() -> CreateEngineView {
        const QStringList places
            = { QDir(QCoreApplication::applicationDirPath()).filePath(u"tovrane_webengine"_s),
                  QStringLiteral(TOVRANE_WEBENGINE_MODULE) };
        QString errors;
        for (const QString &place : places) {
            QLibrary module(place);
            if (auto makeEngine = reinterpret_cast<CreateEngineView>(
                    module.resolve("tovraneCreateWebEngineView"))) {
                return makeEngine; // the module stays loaded for the life of the process
            }
            errors += module.errorString() + u"; "_s;
        }
        qCWarning(lcWebView) << "no web engine, pages open in the browser:" << errors;
        return nullptr;
    }();
    return factory;
}

// Qt WebEngine, made when the view is first shown: until then only the address is kept. Pages go
// to the engine view through its "url" property.
class EngineWebView : public WebView {
public:
    explicit EngineWebView(QWidget *parent)
        : WebView(parent)
        , m_layout(new QVBoxLayout(this))
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
    }

    void load(const QUrl &url) override
    {
        m_url = url;
        if (m_engine)
            m_engine->setProperty("url", url);
        else if (m_fallback)
            m_fallback->load(url);
    }

    QUrl url() const override
    {
        if (m_engine)
            return m_engine->property("url").toUrl();
        return m_fallback ? m_fallback->url() : m_url;
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        WebView::showEvent(event);
        if (m_engine || m_fallback)
            return;
        if (const CreateEngineView makeEngine = engineFactory()) {
            m_engine = makeEngine(this);
            m_layout->addWidget(m_engine);
            if (!m_url.isEmpty())
                m_engine->setProperty("url", m_url);
        } else {
            m_fallback = new LinkWebView(this);
            m_layout->addWidget(m_fallback);
            if (!m_url.isEmpty())
                m_fallback->load(m_url);
        }
    }

private:
    QVBoxLayout *m_layout; // owned by this widget
    QWidget *m_engine = nullptr; // child widget, once shown
    LinkWebView *m_fallback = nullptr; // child widget, when the engine cannot be loaded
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
