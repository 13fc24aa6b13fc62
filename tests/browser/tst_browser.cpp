/*
 * Runs a Qt Test case that starts a local TestServer, opens a Tformistekyeni window, loads a
 * server page through the window's sitem() and checks that the load succeeded at exactly that URL.
 * It also checks that the rendered HTML contains the id passed in the query. Loading and HTML
 * retrieval are both asynchronous, so each sets a flag from a lambda that the test then polls with
 * a timeout.
 */
#include "dialogs/formistekyeniu.h"
#include "dialogs/webview.h"
#include "support/testserver.h"

#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace Qt::Literals::StringLiterals;

class TestBrowser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void registrationPageLoads();
};

void TestBrowser::registrationPageLoads()
{
    TestServer server(40);
    QVERIFY(server.isListening());
    Tformistekyeni window;
    window.show();
    auto *engine = window.findChild<QWebEngineView *>();
    QVERIFY2(engine, "the window has no browser engine");
    bool finished = false;
    bool ok = false;
    // Connected before load() is called so the signal cannot fire unobserved.
    connect(engine, &QWebEngineView::loadFinished, this, [&](bool success) {
        finished = true;
        ok = success;
    });
    const QUrl page(server.portalUrl() + u"formmailgonder.aspx?carino=0&kullanici=%20&id=AB12"_s);
    window.sitem()->load(page);
    QTRY_VERIFY_WITH_TIMEOUT(finished, 60000);
    QVERIFY(ok);
    QCOMPARE(window.sitem()->url(), page);

    // The page carries the machine identifier it was opened for.
    QString html;
    bool haveHtml = false;
    engine->page()->toHtml([&](const QString &text) {
        html = text;
        haveHtml = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(haveHtml, 30000);
    QVERIFY2(html.contains(u"AB12"_s), qPrintable(html.left(400)));
}

int main(int argc, char *argv[])
{
    // Qt WebEngine needs this attribute set before the QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestBrowser test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browser.moc"
