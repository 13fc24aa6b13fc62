// Qt WebEngine in a module of its own, loaded by the web view when the first page is shown. Linked
// into the program, the engine would make its OpenGL context while the application object is
// built, which every start-up would pay for a page most sessions never open.
//
// Loaded after the application exists, the engine is set up here the way it sets itself up when
// linked: OpenGL for Qt Quick, then its shared context on the UI thread.

#include <QByteArray>
#include <QQuickWindow>
#include <QWebEngineView>

namespace QtWebEngineCore {
// The engine's own start-up; it makes the shared OpenGL context once and is safe to call again.
Q_DECL_IMPORT void initialize();
} // namespace QtWebEngineCore

// A web view under `parent`; the caller loads pages through its "url" property. UI thread.
extern "C" Q_DECL_EXPORT QWidget *tovraneCreateWebEngineView(QWidget *parent)
{
    static const bool ready = [] {
        // On Linux the engine lists a page's contents to a screen reader only where this is set
        // (it reads it once, when its first page starts). Set, it follows Qt's accessibility:
        // nothing while no screen reader is active, the page's text as soon as one is. A user's
        // own setting stands.
        if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
            qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", QByteArrayLiteral("1"));
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        QtWebEngineCore::initialize();
        return true;
    }();
    Q_UNUSED(ready);
    return new QWebEngineView(parent);
}
