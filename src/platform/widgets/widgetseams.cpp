#include "platform/widgets/widgetseams.h"

#include "platform/widgets/serverwait.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTranslator>
#include <QTreeView>

using namespace Qt::Literals::StringLiterals;

namespace {

QPointer<QWidget> &registeredMainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

QWidget *ownerWindow(QObject *owner)
{
    if (auto *widget = qobject_cast<QWidget *>(owner))
        return widget->window();
    // A box asked for while a dialog is open belongs to that dialog, not to the window behind it.
    if (QWidget *modal = QApplication::activeModalWidget(); modal != nullptr && modal->isVisible())
        return modal;
    if (auto *active = qobject_cast<QDialog *>(QApplication::activeWindow());
        active != nullptr && active->isVisible())
        return active;
    QWidget *main = mainWindow();
    return main != nullptr && main->isVisible() ? main : nullptr;
}

// Qt places a dialog over its owner before the box has laid out its text, so a box whose size is
// only known once shown (every box: its text wraps at show time) would open with its top-left
// corner near the owner's middle. This one is centred on its owner once it has its final size,
// and again should its text be laid out anew while it is up (its size is fixed otherwise).
class CentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        centreOnOwner();
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QMessageBox::resizeEvent(event);
        if (isVisible())
            centreOnOwner();
    }

private:
    void centreOnOwner()
    {
        const QWidget *owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
        if (owner == nullptr || !owner->isVisible()) {
            centreOnScreen(*this);
            return;
        }
        QRect placed(QPoint(0, 0), frameGeometry().size());
        placed.moveCenter(owner->frameGeometry().center());
        move(placed.topLeft());
    }
};

QMessageBox::Icon boxIcon(seams::MessageIcon icon)
{
    switch (icon) {
    case seams::MessageIcon::Warning:
        return QMessageBox::Warning;
    case seams::MessageIcon::Error:
        return QMessageBox::Critical;
    case seams::MessageIcon::Information:
        return QMessageBox::Information;
    case seams::MessageIcon::Question:
        return QMessageBox::Question;
    case seams::MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton standardButton(seams::MessageButton button)
{
    using B = seams::MessageButton;
    switch (button) {
    case B::Ok:
        return QMessageBox::Ok;
    case B::Cancel:
        return QMessageBox::Cancel;
    case B::Abort:
        return QMessageBox::Abort;
    case B::Retry:
        return QMessageBox::Retry;
    case B::Ignore:
        return QMessageBox::Ignore;
    case B::Yes:
        return QMessageBox::Yes;
    case B::No:
        return QMessageBox::No;
    case B::Close:
        return QMessageBox::Close;
    case B::Help:
        return QMessageBox::Help;
    case B::NoToAll:
        return QMessageBox::NoToAll;
    case B::YesToAll:
        return QMessageBox::YesToAll;
    case B::All:
    case B::None:
        break;
    }
    return QMessageBox::NoButton;
}

const QLocale &turkishLocale()
{
    static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    return turkish;
}

// The file dialog's dates and sizes: Qt writes them in the system's locale, which need not be
// Turkish; the users read "12.12.2026 14:05" and "1,5 KB" whatever it is.
class TurkishFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || files == nullptr)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == 1 && !files->isDir(source))
            return turkishLocale().formattedDataSize(files->size(source));
        if (index.column() == 3)
            return turkishLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

// Qt 6 asks for its file dialog's type texts ("Folder", "Drive") under a context that its Turkish
// file lacks; the file has them under the file dialog's own context, where Qt 5 asked.
class QtTurkishTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
        int n) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") == 0)
            context = "QFileDialog";
        return QTranslator::translate(context, sourceText, disambiguation, n);
    }
};

QString saveFileName(const seams::FileDialogRequest &request)
{
    QFileDialog dialog(ownerWindow(request.owner), request.caption, request.directory);
    // Qt's own dialog, not the desktop's: the desktop's speaks the desktop's language.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new TurkishFileColumns(&dialog));
    // The size, type and date read whole; the name takes what is left.
    if (auto *files = dialog.findChild<QTreeView *>(u"treeView"_s)) {
        QHeaderView *header = files->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(fileDialogFilters(request.filter));
    dialog.setDefaultSuffix(request.defaultExtension);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

seams::MessageButton showMessageDialog(const seams::MessageRequest &request)
{
    CentredMessageBox box(ownerWindow(request.owner));
    box.setWindowTitle(request.caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);
    box.setIcon(boxIcon(request.icon));

    QHash<QAbstractButton *, seams::MessageButton> pressed;
    QList<QPushButton *> inOrder;
    for (seams::MessageButton button : request.buttons) {
        const QMessageBox::StandardButton standard = standardButton(button);
        QPushButton *added = standard != QMessageBox::NoButton
            ? box.addButton(standard)
            : box.addButton(u"All"_s, QMessageBox::YesRole);
        if (request.buttonTexts.contains(button))
            added->setText(request.buttonTexts.value(button));
        pressed.insert(added, button);
        inOrder.append(added);
        if (button == request.defaultButton)
            box.setDefaultButton(added);
    }
    // The default button leads the tab order, the others follow in the order asked for.
    QWidget *previous = box.defaultButton();
    for (QPushButton *button : std::as_const(inOrder)) {
        if (previous != nullptr && button != previous) {
            QWidget::setTabOrder(previous, button);
            previous = button;
        }
    }
    if (request.beep)
        QApplication::beep();
    box.exec();
    return pressed.value(box.clickedButton(), seams::MessageButton::None);
}

QStringList fileDialogFilters(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts.at(i + 1).split(u';', Qt::SkipEmptyParts);
        for (QString &pattern : patterns)
            pattern = pattern.trimmed();
        result.append(parts.at(i) + u" ("_s + patterns.join(u' ') + u')');
    }
    return result;
}

void installWidgetSeams()
{
    seams::Seams &s = seams::current();
    s.messageBox = &showMessageDialog;
    s.saveFileName = &saveFileName;
    s.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    s.serverWait = &serverWaitChanged;
}

void setMainWindow(QWidget *window)
{
    registeredMainWindow() = window != nullptr ? window->window() : nullptr;
}

QWidget *mainWindow()
{
    return registeredMainWindow().data();
}

QTranslator *installQtTurkish()
{
    QLocale::setDefault(turkishLocale());
    auto translator = std::make_unique<QtTurkishTranslator>(qApp);
    if (!translator->load(turkishLocale(), u"qtbase"_s, u"_"_s,
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator.release();
}

void centreOnScreen(QWidget &window)
{
    const QScreen *screen = window.screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    QRect placed(QPoint(0, 0), window.frameGeometry().size());
    placed.moveCenter(area.center());
    window.move(placed.topLeft());
}
