/*
 * Qt tests for an asynchronous picture control, message boxes, file-dialog filters, a server-wait
 * sign, Qt's Turkish translations and the Excel save dialog. The picture tests share one local
 * HttpResponder. Each test registers a response per path and then compares request and abandoned
 * counts against values read at its start. Picture tests begin from a control already showing
 * blue, so a failed load shows up as blue kept. Dialog tests install the widget seams, then answer
 * the real modal boxes from a polling timer set up before the blocking call.
 */
#include "platform/rpcconnection.h"
#include "platform/rpcerrors.h"
#include "platform/widgets/excelexport.h"
#include "platform/widgets/gridview.h"
#include "platform/widgets/serverwait.h"
#include "platform/widgets/widgetseams.h"
#include "server/utils.h"
#include "server/widgets/asyncresimu.h"
#include "support/httpresponder.h"
#include "support/messageboxanswers.h"
#include "support/temporaryhome.h"
#include "support/testpictures.h"
#include "support/whenmodal.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Defaults to 10x20, a tall shape, so that fitting into a square leaves side margins.
QImage solid(QColor colour, QSize size = QSize(10, 20))
{
    return solidImage(colour, size);
}

// Lossy JPEG: compare colours, not bytes.
bool sameColour(const QImage &picture, QColor colour)
{
    // A null image means nothing was decoded, so it never counts as a match.
    if (picture.isNull())
        return false;
    // Only the centre pixel is sampled, and each channel may differ by up to 7. A red decoded from
    // JPEG as 250,4,2 still matches Qt::red.
    const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    return qAbs(centre.red() - colour.red()) < 8 && qAbs(centre.green() - colour.green()) < 8
        && qAbs(centre.blue() - colour.blue()) < 8;
}

// Runs `inspect` on the next modal box once it is shown; it must close the box.
void whenModalShows(std::function<void(QMessageBox *)> inspect)
{
    // Parented to qApp so it outlives this function. It polls every 10 ms because the box appears
    // inside a nested modal loop while the caller is blocked in the showing call.
    auto timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, inspect] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Other modal widgets fail the cast and yield null, so polling goes on until a message box
        // is actually visible.
        if (box == nullptr || !box->isVisible())
            return;
        // Stopped before inspect runs, since inspect closes the box and could open another;
        // deleteLater is used because this runs inside the timer's own slot.
        timer->stop();
        timer->deleteLater();
        inspect(box);
    });
    timer->start();
}

} // namespace

// Lets QTest data columns and QFETCH carry these types.
Q_DECLARE_METATYPE(HttpResponder::Response)
Q_DECLARE_METATYPE(seams::MessageButton)

class TestServerWidgets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Registered once, before any test, so that controlWithPicture can always load the blue
    // picture.
    void initTestCase()
    {
        m_http.setResponse(
            "/first.png", { 200, "image/png", encodedImage(solid(Qt::blue), "PNG") });
    }

    void pictureFromResponse_data();
    void pictureFromResponse();
    void pictureIsDrawnFittedAndCentred();
    void sameAddressLoadsOnceAndEmptyKeepsPicture();
    void newerAddressCancelsOlderTransfer();
    void serverThatNeverAnswersTimesOut();
    void destroyingControlStopsTransfer();

    void messageDialogShowsTurkishButtonsAndFocusesDefault_data();
    void messageDialogShowsTurkishButtonsAndFocusesDefault();
    void fileDialogFilters();
    void messageBoxCentredOnMainWindow_data();
    void messageBoxCentredOnMainWindow();
    void serverWaitHoldsInputAndShowsSign();
    void qtSpeaksTurkish();
    void saveDialogInTurkishInDocuments();

private:
    // A control that already shows the blue picture, so that a failed load shows it kept.
    std::unique_ptr<TAsyncResim> controlWithPicture()
    {
        auto control = std::make_unique<TAsyncResim>();
        control->setUrl(m_http.url(u"/first.png"_s).toString());
        // qWaitFor gives up after its default timeout. A null return then makes each caller's
        // QVERIFY(control) fail before the real test starts.
        if (!QTest::qWaitFor([&] { return !control->isLoading(); }))
            return {};
        // A control that finished but isn't showing blue is also rejected, because later checks
        // rely on blue meaning "old picture kept".
        return sameColour(control->Picture(), Qt::blue) ? std::move(control) : nullptr;
    }

    // Shared by all tests; paths stay registered between tests, so tests compare request counts
    // relative to a value read first.
    HttpResponder m_http;
};

void TestServerWidgets::pictureFromResponse_data()
{
    using R = HttpResponder::Response;
    using D = HttpResponder::Delivery;
    QTest::addColumn<R>("response");
    QTest::addColumn<bool>("loads");
    const QByteArray png = encodedImage(solid(Qt::red), "PNG");
    const QByteArray jpeg = encodedImage(solid(Qt::red), "JPEG");
    const QByteArray bmp = encodedImage(solid(Qt::red), "BMP");

    // The rows expect a load only for status 200, a bare png, jpeg, jpg or bmp type (subtype in
    // any case) and a whole body that decodes. Parameters, gif, mismatched formats and 404s all
    // keep the old picture.
    QTest::newRow("png") << R { 200, "image/png", png } << true;
    QTest::newRow("jpeg") << R { 200, "image/jpeg", jpeg } << true;
    QTest::newRow("JPEG subtype in capitals") << R { 200, "image/JPEG", jpeg } << true;
    QTest::newRow("jpg subtype") << R { 200, "image/jpg", jpeg } << true;
    QTest::newRow("bmp") << R { 200, "image/bmp", bmp } << true;
    QTest::newRow("404 with a picture body") << R { 404, "image/png", png } << false;
    QTest::newRow("404 page") << R { 404, "text/html", "<html>yok</html>" } << false;
    QTest::newRow("wrong content type") << R { 200, "text/html", png } << false;
    QTest::newRow("no content type") << R { 200, {}, png } << false;
    QTest::newRow("gif") << R { 200, "image/gif", encodedImage(solid(Qt::red), "GIF") } << false;
    QTest::newRow("png with a parameter") << R { 200, "image/png; q=1", png } << false;
    QTest::newRow("png announced as jpeg") << R { 200, "image/jpeg", png } << false;
    QTest::newRow("empty body") << R { 200, "image/png", {} } << false;
    QTest::newRow("not a picture") << R { 200, "image/png", "GIF89a garbage" } << false;
    // Truncated delivery differs from the last row, where half a PNG is served as a complete,
    // correctly sized body.
    QTest::newRow("truncated body") << R { 200, "image/png", png, D::Truncated } << false;
    QTest::newRow("truncated png served whole")
        << R { 200, "image/png", png.left(png.size() / 2) } << false;
}

void TestServerWidgets::pictureFromResponse()
{
    QFETCH(HttpResponder::Response, response);
    QFETCH(bool, loads);
    // The data tag becomes the path: "404 page" gives "/404%20page", so each row gets its own
    // URL-safe path.
    const QByteArray path = "/" + QByteArray(QTest::currentDataTag()).toPercentEncoding();
    m_http.setResponse(path, response);

    auto control = controlWithPicture();
    QVERIFY(control);
    QSignalSpy changed(control.get(), &TAsyncResim::changed);
    // Read after controlWithPicture, so the check below sees exactly the one request this row
    // causes.
    const qsizetype requestsBefore = m_http.requests().size();
    control->setUrl(m_http.url(QString::fromLatin1(path)).toString());
    // Loading must already be under way when setUrl returns, before any event is processed.
    QVERIFY(control->isLoading());
    QTRY_VERIFY(!control->isLoading());

    QCOMPARE(m_http.requests().size(), requestsBefore + 1);
    // changed fires once for a good picture and never for a rejected one.
    QCOMPARE(changed.size(), loads ? 1 : 0);
    QVERIFY(sameColour(control->Picture(), loads ? QColor(Qt::red) : QColor(Qt::blue)));
}

void TestServerWidgets::pictureIsDrawnFittedAndCentred()
{
    m_http.setResponse("/tall.png", { 200, "image/png", encodedImage(solid(Qt::red), "PNG") });
    TAsyncResim control;
    control.resize(100, 100);
    control.setUrl(m_http.url(u"/tall.png"_s).toString());
    // Waits for the decode, since render would otherwise paint nothing.
    QTRY_VERIFY(!control.Picture().isNull());

    // Starting transparent lets the checks tell painted pixels from margins by alpha.
    QImage canvas(100, 100, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    control.render(&canvas);
    // 10x20 fitted into 100x100 is 50x100 from x=25: the sides stay transparent.
    QCOMPARE(canvas.pixelColor(50, 50), QColor(Qt::red));
    // Near the top edge inside the 25..75 strip, showing the image spans the full height.
    QCOMPARE(canvas.pixelColor(27, 2), QColor(Qt::red));
    // x=10 and x=90 fall outside the 25..75 strip, so they must be untouched.
    QCOMPARE(canvas.pixelColor(10, 50).alpha(), 0);
    QCOMPARE(canvas.pixelColor(90, 50).alpha(), 0);
}

void TestServerWidgets::sameAddressLoadsOnceAndEmptyKeepsPicture()
{
    auto control = controlWithPicture();
    QVERIFY(control);
    const qsizetype requests = m_http.requests().size();
    // Setting the same address again must not start a new load.
    control->setUrl(m_http.url(u"/first.png"_s).toString());
    QVERIFY(!control->isLoading());
    // An empty address clears Url but neither loads nor drops the shown picture.
    control->setUrl(QString());
    QVERIFY(!control->isLoading());
    QCOMPARE(control->Url(), QString());
    QVERIFY(sameColour(control->Picture(), Qt::blue));
    // Processes pending events so that any queued request would reach the server before the count
    // is compared.
    QTest::qWait(0);
    QCOMPARE(m_http.requests().size(), requests);
}

void TestServerWidgets::newerAddressCancelsOlderTransfer()
{
    // Delivery::Never keeps the request open with no reply.
    m_http.setResponse("/slow.png", { 200, "image/png", {}, HttpResponder::Delivery::Never });
    m_http.setResponse("/green.png", { 200, "image/png", encodedImage(solid(Qt::green), "PNG") });
    const int abandoned = m_http.abandoned();
    TAsyncResim control;
    control.setUrl(m_http.url(u"/slow.png"_s).toString());
    // Waits until the server holds the slow request, so that switching address has a live transfer
    // to drop.
    QTRY_VERIFY(m_http.requests().contains("/slow.png"));

    control.setUrl(m_http.url(u"/green.png"_s).toString());
    QTRY_VERIFY(!control.isLoading());
    QVERIFY(sameColour(control.Picture(), Qt::green));
    // The responder's abandoned count must rise by exactly one, for the slow request.
    QTRY_COMPARE(m_http.abandoned(), abandoned + 1);
}

void TestServerWidgets::serverThatNeverAnswersTimesOut()
{
    m_http.setResponse("/never.png", { 200, "image/png", {}, HttpResponder::Delivery::Never });
    auto control = controlWithPicture();
    QVERIFY(control);
    // 200 ms is well inside QTRY's default wait, so the timeout, not the test's limit, ends the
    // load.
    control->setTransferTimeout(std::chrono::milliseconds(200));
    control->setUrl(m_http.url(u"/never.png"_s).toString());
    QTRY_VERIFY(!control->isLoading());
    QVERIFY(sameColour(control->Picture(), Qt::blue));
}

void TestServerWidgets::destroyingControlStopsTransfer()
{
    m_http.setResponse("/held.png", { 200, "image/png", {}, HttpResponder::Delivery::Never });
    const int abandoned = m_http.abandoned();
    auto control = std::make_unique<TAsyncResim>();
    control->setUrl(m_http.url(u"/held.png"_s).toString());
    QTRY_VERIFY(m_http.requests().contains("/held.png"));
    // Destroying the control while its request is held must drop that request at the server.
    control.reset();
    QTRY_COMPARE(m_http.abandoned(), abandoned + 1);
}

void TestServerWidgets::messageDialogShowsTurkishButtonsAndFocusesDefault_data()
{
    using Buttons = QList<seams::MessageButton>;
    QTest::addColumn<Buttons>("buttons");
    QTest::addColumn<seams::MessageButton>("defaultButton");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("result");

    // Each row gives the buttons, the default, the expected Turkish captions and the result Return
    // should yield.
    QTest::newRow("OK alone") << Buttons { mbOK } << mbOK << QStringList { u"Tamam"_s } << mrOk;
    QTest::newRow("Yes and No, No default")
        << Buttons { mbYes, mbNo } << mbNo << QStringList { u"Evet"_s, u"Hayır"_s } << mrNo;
    QTest::newRow("Yes and No, Yes default")
        << Buttons { mbYes, mbNo } << mbYes << QStringList { u"Evet"_s, u"Hayır"_s } << mrYes;
}

void TestServerWidgets::messageDialogShowsTurkishButtonsAndFocusesDefault()
{
    using Buttons = QList<seams::MessageButton>;
    QFETCH(Buttons, buttons);
    QFETCH(seams::MessageButton, defaultButton);
    QFETCH(QStringList, texts);
    QFETCH(int, result);

    seams::ScopedSeams scoped;
    installWidgetSeams();
    QString caption;
    QStringList shown;
    QString focused;
    QString message;
    // Everything is recorded before Return is pressed, because the box is gone afterwards.
    whenModalShows([&](QMessageBox *box) {
        caption = box->windowTitle();
        message = box->text();
        for (QAbstractButton *button : box->buttons())
            shown << button->text();
        if (auto *button = qobject_cast<QPushButton *>(box->focusWidget()))
            focused = button->text();
        // Return triggers the default button, so "Yes and No, No default" must return mrNo.
        QTest::keyClick(box, Qt::Key_Return);
    });
    QCOMPARE(MesajGoster(u"Satır silinsin mi?"_s, mtConfirmation, buttons, defaultButton), result);
    QCOMPARE(caption, u"Soru"_s);
    QCOMPARE(message, u"Satır silinsin mi?"_s);
    // Both lists are sorted because QMessageBox orders its buttons by platform layout.
    shown.sort();
    texts.sort();
    QCOMPARE(shown, texts);
    // Picks the expected focused caption: "Hayır" for mbNo, "Evet" for mbYes, otherwise the first
    // text, so "OK alone" expects "Tamam".
    QCOMPARE(focused,
        texts.value(defaultButton == mbNo
                ? texts.indexOf(u"Hayır"_s)
                : (defaultButton == mbYes ? texts.indexOf(u"Evet"_s) : 0)));
}

void TestServerWidgets::fileDialogFilters()
{
    // Pipe-separated name and pattern pairs become Qt filters, with semicolons turned into spaces.
    QCOMPARE(::fileDialogFilters(u"Excel|*.xls*"_s), QStringList { u"Excel (*.xls*)"_s });
    QCOMPARE(::fileDialogFilters(u"Resim|*.png;*.jpg|Tümü|*.*"_s),
        QStringList({ u"Resim (*.png *.jpg)"_s, u"Tümü (*.*)"_s }));
}

void TestServerWidgets::messageBoxCentredOnMainWindow_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("text");

    const QString longText
        = u"Sipariş gönderilirken sunucuyla bağlantı koptu. Siparişiniz kaydedilmiş "
          "olabilir; tekrar göndermeden önce lütfen Önceki Siparişler sayfasından "
          "son siparişinizi kontrol ediniz. Şüpheniz varsa satış temsilcinizi "
          "arayınız."_s;
    const QString shortText = u"Sipariş Göndermede Hata"_s;
    // Three boxes, three owners and two texts give 18 rows.
    for (const char *box : { "MesajGoster", "DuzMesajGoster", "HataKutusuGoster" }) {
        for (const char *owner : { "main", "dialog", "none" }) {
            for (const QString &text : { shortText, longText }) {
                QTest::addRow(
                    "%s over %s, %s text", box, owner, text == shortText ? "short" : "wrapping")
                    << QString::fromLatin1(box) << QString::fromLatin1(owner) << text;
            }
        }
    }
}

// The main window is a plain widget, not a QMainWindow: it names itself. A box asked for while a
// dialog is up stands on the dialog; with no window shown, on the screen. The boxes are the real
// ones, reached through the seam the program uses.
void TestServerWidgets::messageBoxCentredOnMainWindow()
{
    QFETCH(QString, box);
    QFETCH(QString, owner);
    QFETCH(QString, text);
    seams::ScopedSeams scoped;
    installWidgetSeams();
    MessageBoxAnswers answers;
    // Lets the real box show and counts each showing; exactly one is expected.
    answers.letShow(&showMessageDialog);

    QWidget main;
    main.setGeometry(40, 60, 900, 640);
    setMainWindow(&main);
    // Clears the main window even when a QVERIFY returns early.
    const auto forget = qScopeGuard([] { setMainWindow(nullptr); });
    QDialog dialog(&main);
    // For "none" the main window stays hidden, so the box must centre on the screen's available
    // area.
    if (owner != u"none"_s) {
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
    }
    QRect expectedOwner = QGuiApplication::primaryScreen()->availableGeometry();
    if (owner == u"main"_s)
        expectedOwner = main.frameGeometry();
    QRect shown;
    const auto ask = [&] {
        whenModalShows([&](QMessageBox *shownBox) {
            shown = shownBox->frameGeometry();
            QTest::keyClick(shownBox, Qt::Key_Return);
        });
        if (box == u"MesajGoster"_s)
            MesajGoster(text, mtError, { mbOK }, mbOK);
        else if (box == u"DuzMesajGoster"_s)
            DuzMesajGoster(text);
        else
            HataKutusuGoster(text);
    };
    if (owner == u"dialog"_s) {
        // A dialog far from the main window's middle, so that the two centres differ.
        dialog.setGeometry(600, 400, 500, 300);
        // Runs inside dialog.exec's loop, so the dialog is shown and modal when its geometry is
        // read and the box is asked for.
        QTimer::singleShot(0, &dialog, [&] {
            expectedOwner = dialog.frameGeometry();
            ask();
            // Ends exec once the box has been answered.
            dialog.reject();
        });
        dialog.exec();
    } else {
        ask();
    }
    QCOMPARE(answers.count(), 1);
    QVERIFY(shown.isValid());
    const QPoint centre = shown.center();
    const QPoint expected = expectedOwner.center();
    // Allows 4 px of Manhattan distance for frame and rounding differences.
    QVERIFY2((centre - expected).manhattanLength() <= 4,
        qPrintable(u"box %1,%2 %3x%4: centre %5,%6 against %7,%8"_s.arg(shown.x())
                       .arg(shown.y())
                       .arg(shown.width())
                       .arg(shown.height())
                       .arg(centre.x())
                       .arg(centre.y())
                       .arg(expected.x())
                       .arg(expected.y())));
}

// A server that accepts and never answers: the window keeps painting, a click on it goes nowhere,
// the busy sign shows in its middle, and a box that opens meanwhile is answered as usual.
void TestServerWidgets::serverWaitHoldsInputAndShowsSign()
{
    seams::ScopedSeams scoped;
    installWidgetSeams();
    QWidget window;
    window.resize(400, 300);
    auto *button = new QPushButton(u"Gönder"_s, &window);
    int clicks = 0;
    connect(button, &QPushButton::clicked, &window, [&clicks] { ++clicks; });
    window.show();
    setMainWindow(&window);
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Listens but never replies, so the call can end only by its read timeout.
    QTcpServer stalled;
    QVERIFY(stalled.listen(QHostAddress::LocalHost));
    RpcConnection connection;
    connection.setHost(u"127.0.0.1"_s);
    connection.setPort(QString::number(stalled.serverPort()));
    // 1500 ms is reported as "1,5 saniye", with a Turkish decimal comma.
    connection.setReadTimeout(std::chrono::milliseconds(1500));
    connection.open();

    bool looked = false;
    QRect sign;
    int answer = 0;
    // Fires at 700 ms, in the middle of the blocked call, so events must still be processed during
    // the wait.
    QTimer::singleShot(700, &window, [&] {
        looked = true;
        if (QWidget *shown = serverWaitSign(); shown != nullptr && shown->isVisible())
            sign = QRect(shown->mapTo(&window, QPoint(0, 0)), shown->size());
        // This click happens during the wait, so clicks must stay 0 afterwards.
        QTest::mouseClick(button, Qt::LeftButton);
        // Set before MesajGoster, which blocks until the box is answered.
        whenModalShows([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); });
        answer = MesajGoster(u"Bilgi"_s, mtInformation, { mbOK }, mbOK);
    });
    try {
        connection.call(u"TServerMethods1.SepetSayisi"_s, {}, RpcKind::Integer);
        // Reached only if the call returns instead of throwing.
        QFAIL("the stalled server answered");
    } catch (const ConnectionError &e) {
        QCOMPARE(QString::fromUtf8(e.what()), u"Sunucu 1,5 saniye içinde cevap vermedi"_s);
    }
    QVERIFY(looked);
    QVERIFY(!sign.isEmpty());
    // The sign's centre must be within 2 px of the window's centre.
    QVERIFY((sign.center() - window.rect().center()).manhattanLength() <= 2);
    QCOMPARE(clicks, 0);
    QCOMPARE(answer, mrOk);

    // After the wait the sign is gone and the window takes clicks again.
    QCOMPARE(serverWaitSign(), nullptr);
    // The same click is delivered once the wait is over.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
    setMainWindow(nullptr);
}

void TestServerWidgets::qtSpeaksTurkish()
{
    // Null when the translation files are absent; the unique_ptr removes nothing itself but owns
    // the translator.
    const std::unique_ptr<QTranslator> turkish(installQtTurkish());
    QVERIFY2(turkish, "Qt's Turkish translations are not installed (scripts/install-deps.sh)");
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Ok)->text(), u"Tamam"_s);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), u"İptal"_s);
}

// The Excel save dialog, as the program shows it under a system locale that is not Turkish (the
// test runs under C): it opens in the user's Documents folder and reads Turkish throughout, its
// columns' types and dates included.
void TestServerWidgets::saveDialogInTurkishInDocuments()
{
    // A non-Turkish system locale proves the Turkish text comes from the translator, not the
    // locale.
    QVERIFY(QLocale::system().language() != QLocale::Turkish);
    TemporaryHome home;
    const QString documents = home.dir.filePath(u"Documents"_s);
    QVERIFY(QDir().mkpath(documents + u"/Raporlar"_s));
    // Built from the folder's real modification time in Turkish short format, to match the
    // dialog's date column.
    const QString modified
        = QLocale(QLocale::Turkish, QLocale::Turkey)
              .toString(QFileInfo(documents + u"/Raporlar"_s).lastModified(), QLocale::ShortFormat);
    const std::unique_ptr<QTranslator> turkish(installQtTurkish());
    QVERIFY(turkish);
    seams::ScopedSeams scoped;
    installWidgetSeams();
    GridView grid;

    QString folder;
    QStringList folderRow;
    QStringList buttons;
    whenModal<QDialog>([&](QDialog *shown) {
        auto *dialog = qobject_cast<QFileDialog *>(shown);
        QVERIFY(dialog);
        folder = dialog->directory().absolutePath();
        auto *view = dialog->findChild<QTreeView *>(u"treeView"_s);
        QVERIFY(view);
        const QAbstractItemModel *files = view->model();
        int row = -1;
        // The file model fills in asynchronously, so the search repeats until the Raporlar row
        // appears; the lambda returns -1 until then.
        QTRY_VERIFY((row = [&] {
            for (int i = 0; i < files->rowCount(view->rootIndex()); ++i) {
                if (files->index(i, 0, view->rootIndex()).data() == u"Raporlar"_s)
                    return i;
            }
            return -1;
        }()) >= 0);
        // Records "header: value" for every column; a folder's size is empty.
        for (int column = 0; column < files->columnCount(view->rootIndex()); ++column) {
            folderRow.append(files->headerData(column, Qt::Horizontal).toString() + u": "_s
                + files->index(row, column, view->rootIndex()).data().toString());
        }
        auto *box = dialog->findChild<QDialogButtonBox *>(u"buttonBox"_s);
        QVERIFY(box);
        for (QAbstractButton *button : box->buttons())
            buttons.append(button->text());
        // When TOVRANE_SHOTS names a folder, a screenshot of the dialog is saved there.
        const QByteArray shots = qgetenv("TOVRANE_SHOTS");
        if (!shots.isEmpty())
            dialog->grab().save(QString::fromLocal8Bit(shots) + u"/kaydet.png"_s);
        // Rejecting the dialog is what makes save return false below.
        dialog->reject();
    });
    QVERIFY(!ExcelExport::save(grid)); // cancelled
    QCOMPARE(folder, documents);
    QCOMPARE(folderRow,
        QStringList({ u"Ad: Raporlar"_s, u"Boyut: "_s, u"Tür: Klasör"_s,
            u"Değiştirilme Tarihi: "_s + modified }));
    buttons.sort();
    // Sorted because the order of the buttons depends on the platform.
    QCOMPARE(buttons, QStringList({ u"&Kaydet"_s, u"İptal"_s }));
}

// QTEST_MAIN supplies main and the application object; the moc include is needed because the
// Q_OBJECT class is defined in this file.
QTEST_MAIN(TestServerWidgets)
#include "tst_serverwidgets.moc"
