// What a screen reader on Linux reads of the running client: the main window of a logged-in user,
// shown on a real (virtual) display with Qt's AT-SPI bridge on, read by a separate process through
// the AT-SPI registry, as Orca reads it. The page tabs, a grid's row menu and a header's filter
// list must be in that tree with their names.

#include "app/Unit1.h"
#include "app/pagecontrol.h"
#include "dialogs/webview.h"
#include "platform/seams.h"
#include "platform/widgets/gridview.h"
#include "support/accessibilitytree.h"
#include "support/messageboxanswers.h"
#include "support/recordingwebview.h"
#include "support/testserver.h"
#include "support/userinput.h"

#include <QApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// One node of the tree as read, and the nodes under it that match.
struct Node {
    QString role;
    QString name;
    QStringList states;
    std::vector<Node> children;

    // Builds the tree recursively from the reader's JSON. Any missing key gives an empty role,
    // name, state list or child list, so a malformed object becomes an empty node rather than an
    // error.
    static Node from(const QJsonObject &json)
    {
        Node n { json.value(u"role"_s).toString(), json.value(u"name"_s).toString(), {}, {} };
        for (const QJsonValue &state : json.value(u"states"_s).toArray())
            n.states.append(state.toString());
        for (const QJsonValue &child : json.value(u"children"_s).toArray())
            n.children.push_back(from(child.toObject()));
        return n;
    }

    // Depth-first pre-order search: this node is checked before its children, and the first node
    // whose role and name both match exactly is returned, or null. The pointer points into this
    // tree and is valid only while the tree lives.
    const Node *find(const QString &wantedRole, const QString &wantedName) const
    {
        if (role == wantedRole && name == wantedName)
            return this;
        for (const Node &child : children) {
            if (const Node *found = child.find(wantedRole, wantedName))
                return found;
        }
        return nullptr;
    }

    // The first node of the role whose children of `childRole` are named `names`.
    const Node *findWith(
        const QString &wantedRole, const QString &childRole, const QStringList &names) const
    {
        // The matching children's names must equal `names` in full and in order. For example, a
        // popup menu with items A, B, C matches {A, B, C} but not {A, C} or {B, A, C}.
        if (role == wantedRole && childNames(childRole) == names)
            return this;
        for (const Node &child : children) {
            if (const Node *found = child.findWith(wantedRole, childRole, names))
                return found;
        }
        return nullptr;
    }

    // Only direct children are counted, in the order the reader gave them; deeper descendants are
    // ignored.
    QStringList childNames(const QString &childRole) const
    {
        QStringList names;
        for (const Node &child : children) {
            if (child.role == childRole)
                names.append(child.name);
        }
        return names;
    }

    // The tree as indented lines, for a failure's message.
    QString dump(int depth = 0) const
    {
        // Two spaces per level, so depth 2 puts four spaces before the role and the quoted name.
        // States are left out of the dump.
        QString text = QString(depth * 2, u' ') + role + u" \""_s + name + u"\"\n"_s;
        for (const Node &child : children)
            text += child.dump(depth + 1);
        return text;
    }
};

// Reads this process's tree through the registry. The reader is another process that calls back
// into this one, so the event loop keeps running while it reads.
std::optional<Node> readTree(QString &error)
{
    // The reader gets this process's pid so that it can pick this application out of the registry.
    QProcess reader;
    reader.start(QStringLiteral(TOVRANE_ATSPI_PYTHON),
        { QStringLiteral(TOVRANE_ATSPI_READER),
            QString::number(QCoreApplication::applicationPid()) });
    if (!reader.waitForStarted(10000)) {
        error = reader.errorString();
        return std::nullopt;
    }
    // Polling with qWait instead of blocking in waitForFinished keeps this process's event loop
    // running. The reader's AT-SPI calls into this process are answered only from that loop, so
    // blocking would stall the reader until the deadline.
    QDeadlineTimer deadline(60000);
    while (reader.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(20);
    if (reader.state() != QProcess::NotRunning) {
        reader.kill();
        reader.waitForFinished();
        error = u"the reader did not finish within a minute"_s;
        return std::nullopt;
    }
    // A crash or a nonzero exit counts as failure, and the reader's stderr becomes the message.
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
        error = QString::fromUtf8(reader.readAllStandardError());
        return std::nullopt;
    }
    QJsonParseError parsed;
    const QJsonDocument json = QJsonDocument::fromJson(reader.readAllStandardOutput(), &parsed);
    if (parsed.error != QJsonParseError::NoError) {
        error = parsed.errorString();
        return std::nullopt;
    }
    // If the document's top level is not an object, json.object() is empty, and the result is an
    // empty node.
    return Node::from(json.object());
}

} // namespace

class TestAtSpi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void pageTabs();
    void rowMenu();
    void filterList();

private:
    Node read();

    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<MessageBoxAnswers> m_boxes;
    std::unique_ptr<ScopedWebViewFactory> m_web;
    std::unique_ptr<TForm1> m_form;
    // Set once in initTestCase and shared by rowMenu and filterList, which need its rows and
    // header.
    GridView *m_grid = nullptr;
};

// On failure this logs a warning and returns an empty node. The calling test then fails on its own
// search, with the dump of the empty tree.
Node TestAtSpi::read()
{
    QString error;
    const std::optional<Node> tree = readTree(error);
    if (!tree)
        qWarning("reading the tree failed: %s", qPrintable(error));
    return tree.value_or(Node {});
}

// All tests share the one window built here. The server must be listening before its port is given
// to the form. The test waits until the grid is enabled and has rows, because rowMenu uses row 0
// and filterList uses the header.
void TestAtSpi::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_server = std::make_unique<TestServer>(40, false);
    QVERIFY2(m_server->isListening(), qPrintable(m_server->errorString()));
    m_boxes = std::make_unique<MessageBoxAnswers>();
    m_web = std::make_unique<ScopedWebViewFactory>(
        [](QWidget *parent) { return std::make_unique<RecordingWebView>(parent); });
    // Anything the form would launch outside reports success without running.
    seams::current().launchProcess = [](const QString &, const QStringList &) { return true; };
    m_form = std::make_unique<TForm1>();
    m_form->bagc().setHost(u"127.0.0.1"_s);
    m_form->bagc().setPort(QString::number(m_server->port()));
    m_form->sbilgi() = m_server->loginRecord(u"BAYI"_s);
    m_form->session().applyCustomerLayout();
    m_form->resize(1300, 800);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    auto *page = m_form->findChild<QWidget *>(u"sonceki"_s);
    QVERIFY(page);
    m_form->sPageControl1()->setCurrentWidget(page);
    m_grid = page->findChild<GridView *>();
    QVERIFY(m_grid);
    QTRY_VERIFY_WITH_TIMEOUT(m_grid->isEnabled() && m_grid->rowCount() > 0, 10000);
}

void TestAtSpi::cleanupTestCase()
{
    // Torn down in reverse order of creation, so the form goes while the server, message boxes and
    // web view factory it may use still exist.
    m_form.reset();
    m_web.reset();
    m_boxes.reset();
    m_server.reset();
}

void TestAtSpi::pageTabs()
{
    const Node tree = read();
    const Node *tabs = tree.find(u"page tab list"_s, u"Sayfalar"_s);
    if (!tabs)
        QFAIL(qPrintable(tree.dump()));
    const QStringList names = tabs->childNames(u"page tab"_s);
    QVERIFY2(names.contains(u"Önceki Siparişler"_s), qPrintable(tabs->dump()));
}

void TestAtSpi::rowMenu()
{
    // Focus and current row 0 make Shift+F10, the keyboard's context-menu key, open the menu for
    // that row.
    m_grid->view()->setFocus();
    m_grid->setCurrentDataRow(0);
    QTest::keyClick(m_grid->view(), Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    // The tree is read while the menu is open, because a closed menu is no longer in it. Waiting
    // for the popup to close keeps it from leaking into later tests.
    const Node tree = read();
    QApplication::activePopupWidget()->close();
    QTRY_VERIFY(!QApplication::activePopupWidget());
    const QStringList items
        = { u"Siparişi İncele"_s, u"Sipariş Bakiyeleriniz"_s, u"Tüm Siparişler"_s };
    if (!tree.findWith(u"popup menu"_s, u"menu item"_s, items))
        QFAIL(qPrintable(tree.dump()));
}

void TestAtSpi::filterList()
{
    QHeaderView *header = m_grid->view()->horizontalHeader();
    int column = -1;
    // Takes the first visible section whose column has a nonempty field. The header's section
    // index is used directly as an index into columns().
    for (int i = 0; i < header->count() && column < 0; ++i) {
        if (!header->isSectionHidden(i) && !m_grid->columns().at(i).field.isEmpty())
            column = i;
    }
    QVERIFY(column >= 0);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, filterButton(header, column));
    QListWidget *list = nullptr;
    QTRY_VERIFY((list = m_grid->findChild<QListWidget *>(u"filterList"_s)) && list->isVisible());
    // The name is taken from the widget itself, so the search follows whatever name the list gives
    // itself. The check is that the list is exposed with a "(Tümü)" item.
    const QString name = list->accessibleName();
    const Node tree = read();
    list->close();
    const Node *shown = tree.find(u"list"_s, name);
    if (!shown)
        QFAIL(qPrintable(tree.dump()));
    QVERIFY2(shown->childNames(u"list item"_s).contains(u"(Tümü)"_s), qPrintable(shown->dump()));
}

QTEST_MAIN(TestAtSpi)
#include "tst_atspi.moc"
