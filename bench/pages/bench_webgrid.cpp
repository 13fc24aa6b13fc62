// The reference of the search benchmark: a virtualised web grid (Qt WebEngine) given the same rows
// as JSON text parses them, makes the rows in view and paints them. Started by bench_pages_search
// with a folder holding webgrid.html and data.js; prints the median milliseconds of its runs.

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QUrl page
        = QUrl::fromLocalFile(QDir(QString::fromLocal8Bit(argv[1])).filePath(u"webgrid.html"_s));
    constexpr int kRuns = 7;
    QWebEngineView view;
    view.resize(1300, 900);
    view.show();
    std::vector<double> ms;
    QObject::connect(&view, &QWebEngineView::loadFinished, &view, [&](bool ok) {
        if (!ok) {
            app.exit(1);
            return;
        }
        view.page()->runJavaScript(u"show()"_s);
    });
    QObject::connect(&view, &QWebEngineView::titleChanged, &view, [&](const QString &title) {
        if (!title.startsWith(u"done:"_s))
            return;
        ms.push_back(title.mid(5).toDouble());
        if (ms.size() >= kRuns + 1) { // the first run warms the engine up
            app.exit(0);
            return;
        }
        QTimer::singleShot(
            200, &view, [&] { view.page()->runJavaScript(u"document.title='again';show()"_s); });
    });
    QTimer::singleShot(120000, &app, [&] { app.exit(1); });
    view.load(page);
    if (app.exec() != 0)
        return 1;
    ms.erase(ms.begin());
    std::sort(ms.begin(), ms.end());
    std::printf("%.2f\n", ms[ms.size() / 2]);
    return 0;
}
