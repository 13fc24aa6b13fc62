#include "platform/widgets/gridview.h"

#include "platform/datasetmodel.h"
#include "platform/widgets/gridfilterbar.h"
#include "platform/widgets/gridmodel.h"
#include "platform/widgets/gridtableview.h"
#include "platform/widgets/plaintooltip.h"

#include <QApplication>
#include <QCache>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSet>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// A header dragged to the group-by box carries its column number.
constexpr const char *kColumnMimeType = "application/x-tovrane-grid-column";

bool hasFilterButton(const GridColumn &column)
{
    return !column.field.isEmpty() && column.kind != ColumnKind::Picture;
}

// A long raw field name ("ALINANSIPARIS"): one word of capitals, digits and underscores; a short
// one ("KDV") is not worth breaking.
bool isFieldName(const QString &text)
{
    return text.size() > 6 && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    });
}

// A caption broken at the blank that makes its longer line shortest; a raw field name, which has
// no blank, anywhere. Empty when it cannot be broken.
std::pair<QString, QString> captionSplit(const QFontMetrics &metrics, const QString &text)
{
    std::pair<QString, QString> best;
    int bestWidth = std::numeric_limits<int>::max();
    const bool anywhere = isFieldName(text);
    for (qsizetype at = anywhere ? 1 : text.indexOf(u' '); at > 0 && at < text.size();
         at = anywhere ? at + 1 : text.indexOf(u' ', at + 1)) {
        const QString first = text.left(at).trimmed();
        const QString second = text.mid(anywhere ? at : at + 1).trimmed();
        if (first.isEmpty() || second.isEmpty())
            continue;
        const int width
            = std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
        if (width < bestWidth) {
            bestWidth = width;
            best = { first, second };
        }
    }
    return best;
}

// The caption as a header section of `room` pixels shows it: on one line, else (in a header tall
// enough) on two, else cut short with "…".
QString captionShown(const QFontMetrics &metrics, const QString &text, int room, bool twoLines)
{
    if (room <= 0)
        return {};
    if (metrics.horizontalAdvance(text) <= room)
        return text;
    if (twoLines) {
        const auto [first, second] = captionSplit(metrics, text);
        if (!first.isEmpty()
            && std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second))
                <= room)
            return first + u'\n' + second;
    }
    return metrics.elidedText(text, Qt::ElideRight, room);
}

// The width a caption needs to show whole: its narrower form of one or two lines.
int captionNeed(const QFontMetrics &metrics, const QString &text, bool twoLines)
{
    const int one = metrics.horizontalAdvance(text);
    if (!twoLines)
        return one;
    const auto [first, second] = captionSplit(metrics, text);
    if (first.isEmpty())
        return one;
    return std::min(
        one, std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second)));
}

// The view asks its headers for their size after every change of the columns' widths or of the
// rows, and a header measures its sections' texts for it (a row indicator the numbers of 200
// rows). A header the grid gives a fixed size has that size without measuring.
std::optional<QSize> fixedSizeHint(const QHeaderView &header)
{
    if (header.orientation() == Qt::Horizontal && header.minimumHeight() == header.maximumHeight())
        return QSize(header.defaultSectionSize(), header.maximumHeight());
    if (header.orientation() == Qt::Vertical && header.minimumWidth() == header.maximumWidth())
        return QSize(header.maximumWidth(), header.defaultSectionSize());
    return std::nullopt;
}

// The row indicator: the rows' header, a strip of fixed width.
class RowIndicator : public QHeaderView {
public:
    RowIndicator()
        : QHeaderView(Qt::Vertical)
    {
        setSectionsClickable(true);
        setHighlightSections(true);
    }

    QSize sizeHint() const override
    {
        const std::optional<QSize> fixed = fixedSizeHint(*this);
        return fixed ? *fixed : QHeaderView::sizeHint();
    }
};

} // namespace

// The column header with a filter button at the right of each filterable section. A press on the
// button opens the value list and does not sort.
class GridView::Header : public QHeaderView {
public:
    Header(GridView *grid)
        : QHeaderView(Qt::Horizontal)
        , m_grid(grid)
    {
        setSectionsClickable(true);
        setHighlightSections(false);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

    bool filterButtons = true;

    static constexpr int kButtonSize = 14;
    // A section this narrow (a flag given way) shows no filter button: its caption's "…" and the
    // tooltip tell what it is.
    static constexpr int kButtonlessWidth = 30;
    static constexpr int kArrowWidth = 9;
    static constexpr int kCaptionMargin = 4;

    QRect buttonRect(int logical) const
    {
        const int x = sectionViewportPosition(logical) + sectionSize(logical);
        return QRect(x - kButtonSize - 3, (height() - kButtonSize) / 2, kButtonSize, kButtonSize);
    }

    bool showsButton(int logical) const
    {
        const GridModel *model = m_grid->model();
        return filterButtons && logical >= 0 && logical < model->columnCount()
            && hasFilterButton(model->column(logical)) && sectionSize(logical) > kButtonlessWidth;
    }

    // The colour of the captions, the sort arrow and the filter buttons; invalid: the palette's.
    QColor textColour;

    QColor markColour() const
    {
        return textColour.isValid() ? textColour : palette().color(QPalette::ButtonText);
    }

    // Room for the caption: the section less the sort arrow, the filter button (where the
    // section shows one) and the margins.
    int captionRoom(int logical, int sectionWidth) const
    {
        const bool sorted = isSortIndicatorShown() && sortIndicatorSection() == logical;
        const int arrowSpace = sorted ? kArrowWidth + 4 : 0;
        const GridModel *model = m_grid->model();
        const bool button = filterButtons && logical >= 0 && logical < model->columnCount()
            && hasFilterButton(model->column(logical)) && sectionWidth > kButtonlessWidth;
        const int buttonSpace = button ? kButtonSize + 4 : 0;
        return sectionWidth - arrowSpace - buttonSpace - 2 * kCaptionMargin - kSectionPadding;
    }

    bool holdsTwoLines() const
    {
        const int tall = std::max(minimumHeight(), height());
        return tall >= 2 * fontMetrics().lineSpacing() + 6;
    }

    QString shownCaption(int logical) const
    {
        const QString text = model()->headerData(logical, Qt::Horizontal).toString();
        return captionShown(
            fontMetrics(), text, captionRoom(logical, sectionSize(logical)), holdsTwoLines());
    }

    // The section's border in the grids' header style (its padding is the caption margin).
    static constexpr int kSectionPadding = 2;

    QSize sizeHint() const override
    {
        const std::optional<QSize> fixed = fixedSizeHint(*this);
        return fixed ? *fixed : QHeaderView::sizeHint();
    }

protected:
    // A caption cut short shows whole in a tooltip.
    bool viewportEvent(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(event);
            const int logical = logicalIndexAt(help->pos());
            const QString text = logical >= 0
                ? model()->headerData(logical, Qt::Horizontal).toString()
                : QString();
            if (!text.isEmpty() && QString(shownCaption(logical)).replace(u'\n', u' ') != text) {
                QToolTip::showText(help->globalPos(), plainToolTip(text), this);
                return true;
            }
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        return QHeaderView::viewportEvent(event);
    }

    // The section as the style draws it, but the caption is cut short (with "…") before the sort
    // arrow and the filter button, and the arrow is drawn in the captions' own colour, so that it
    // shows on a dark header as well as on a light one.
    void paintSection(QPainter *painter, const QRect &rect, int logical) const override
    {
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        initStyleOptionForIndex(&opt, logical);
        opt.rect = rect;
        const QStyleOptionHeader::SortIndicator sort = opt.sortIndicator;
        opt.sortIndicator = QStyleOptionHeader::None;
        painter->save();
        style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
        const bool button = showsButton(logical);
        const int arrowSpace = sort != QStyleOptionHeader::None ? kArrowWidth + 4 : 0;
        const int buttonSpace = button ? kButtonSize + 4 : 0;
        QStyleOptionHeader label = opt;
        label.rect = rect.adjusted(0, 0, -(arrowSpace + buttonSpace), 0);
        label.text = captionShown(
            fontMetrics(), opt.text, captionRoom(logical, rect.width()), holdsTwoLines());
        style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
        painter->restore();

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        if (sort != QStyleOptionHeader::None) {
            const QPointF c(rect.right() - buttonSpace - 2 - kArrowWidth / 2.0, rect.center().y());
            // Qt marks an ascending sort SortDown; the arrow points up for it, as users of the
            // Windows grids know it.
            const bool up = sort == QStyleOptionHeader::SortDown;
            const double h = up ? -3 : 3;
            painter->setBrush(markColour());
            painter->drawPolygon(QPolygonF({ QPointF(c.x() - kArrowWidth / 2.0, c.y() - h),
                QPointF(c.x() + kArrowWidth / 2.0, c.y() - h), QPointF(c.x(), c.y() + h) }));
        }
        if (button) {
            const QRect area = buttonRect(logical);
            const bool filtered = m_grid->model()->filter(logical).has_value();
            painter->setBrush(filtered ? QColor(80, 160, 255) : markColour());
            const QPointF c = QRectF(area).center();
            painter->drawPolygon(QPolygonF({ QPointF(c.x() - 4, c.y() - 2),
                QPointF(c.x() + 4, c.y() - 2), QPointF(c.x(), c.y() + 3) }));
        }
        painter->restore();
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // The popup takes the release of the press that opened it; the next press starts afresh.
        m_buttonPressed = false;
        const int logical = logicalIndexAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && showsButton(logical)
            && buttonRect(logical).contains(event->position().toPoint())) {
            m_buttonPressed = true;
            m_grid->showFilterList(logical);
            event->accept();
            return;
        }
        m_dragSection = event->button() == Qt::LeftButton ? logical : -1;
        QHeaderView::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        // A header pulled out of the header row downwards or upwards goes to the group-by box.
        if (m_dragSection >= 0 && (event->buttons() & Qt::LeftButton)
            && !rect().contains(event->position().toPoint()) && m_grid->isGroupByBoxVisible()) {
            const int section = m_dragSection;
            m_dragSection = -1;
            auto *mime = new QMimeData;
            mime->setData(QString::fromLatin1(kColumnMimeType), QByteArray::number(section));
            auto *drag = new QDrag(this);
            drag->setMimeData(mime);
            drag->exec(Qt::MoveAction);
            return;
        }
        QHeaderView::mouseMoveEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (m_buttonPressed) {
            m_buttonPressed = false;
            event->accept();
            return;
        }
        QHeaderView::mouseReleaseEvent(event);
    }

private:
    GridView *m_grid;
    bool m_buttonPressed = false;
    int m_dragSection = -1;
};

// The summaries under their columns, following the header's sizes and scrolling.
class GridView::Footer : public QWidget {
public:
    Footer(GridView *grid)
        : QWidget(grid)
        , m_grid(grid)
    {
        setObjectName(u"gridFooter"_s);
        setFixedHeight(fontMetrics().height() + 10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(0, 0, width(), 0);
        painter.setPen(palette().color(QPalette::WindowText));
        const QTableView *view = m_grid->view();
        const QHeaderView *header = view->horizontalHeader();
        const int originX = view->viewport()->mapTo(m_grid, QPoint(0, 0)).x() - x();
        const GridModel *model = m_grid->model();
        for (int column = 0; column < model->columnCount(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            const QString text = model->summaryText(column);
            if (text.isEmpty())
                continue;
            const QRect cell(originX + header->sectionViewportPosition(column) + 4, 0,
                header->sectionSize(column) - 8, height());
            painter.drawText(cell, Qt::AlignRight | Qt::AlignVCenter,
                fontMetrics().elidedText(text, Qt::ElideRight, cell.width()));
        }
    }

private:
    GridView *m_grid;
};

// Draws the cells that are pictures rather than text, and the custom-drawn columns.
class GridView::Delegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    mutable QCache<qint64, QPixmap> pictures { 64 * 1024 * 1024 }; // by cell, cost in bytes

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        const auto *model = static_cast<const GridModel *>(index.model());
        const int dataRow = index.data(GridModel::DataRowRole).toInt();
        if (dataRow < 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const GridColumn &column = model->column(index.column());
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        if (column.painter) {
            painter->save();
            column.painter(*painter, opt, model->data(), dataRow);
            painter->restore();
            return;
        }
        const bool centred = column.kind == ColumnKind::Status
            || column.kind == ColumnKind::CheckBox || column.kind == ColumnKind::Picture
            || (column.kind == ColumnKind::ImageCombo && !column.showDescription);
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        if (!centred) {
            // What the base class would draw, from the options already read: reading them again
            // asked the model for every role of every cell twice per paint.
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
            return;
        }
        // The background and selection as the style draws them, then the picture centred.
        QStyleOptionViewItem background = opt;
        background.text.clear();
        background.icon = QIcon();
        background.features &= ~(QStyleOptionViewItem::HasCheckIndicator
            | QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay);
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
        const QRect area = option.rect.adjusted(2, 2, -2, -2);
        if (column.kind == ColumnKind::CheckBox) {
            QStyleOptionViewItem check = opt;
            const int size = style->pixelMetric(QStyle::PM_IndicatorWidth, &opt, widget);
            check.rect = QStyle::alignedRect(
                opt.direction, Qt::AlignCenter, QSize(size, size), option.rect);
            check.state = (check.state & ~QStyle::State_HasFocus)
                | (opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
            style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
            return;
        }
        QPixmap pixmap;
        if (column.kind == ColumnKind::Picture)
            pixmap = picture(model, dataRow, index.column());
        else
            pixmap = qvariant_cast<QPixmap>(index.data(Qt::DecorationRole));
        if (pixmap.isNull() || area.width() <= 0 || area.height() <= 0)
            return;
        QSize size = pixmap.deviceIndependentSize().toSize();
        if (size.width() > area.width() || size.height() > area.height())
            size.scale(area.size(), Qt::KeepAspectRatio);
        painter->drawPixmap(
            QStyle::alignedRect(opt.direction, Qt::AlignCenter, size, area), pixmap);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *model = static_cast<const GridModel *>(index.model());
        if (index.data(GridModel::DataRowRole).toInt() >= 0
            && model->column(index.column()).kind == ColumnKind::Status)
            return { 28, 24 };
        return QStyledItemDelegate::sizeHint(option, index);
    }

    // A text cut short shows whole in a tooltip.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override
    {
        if (event && view && index.isValid() && event->type() == QEvent::ToolTip) {
            QStyleOptionViewItem opt = option;
            initStyleOption(&opt, index);
            const QString text = opt.text;
            const QWidget *widget = option.widget;
            const QStyle *style = widget ? widget->style() : QApplication::style();
            const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &opt, widget) + 1;
            const bool cut = !text.isEmpty() && !(opt.features & QStyleOptionViewItem::WrapText)
                && !text.contains(u'\n')
                && opt.fontMetrics.horizontalAdvance(text) > option.rect.width() - 2 * margin;
            if (cut) {
                QToolTip::showText(event->globalPos(), plainToolTip(text), view);
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto *model = static_cast<const GridModel *>(index.model());
        if (index.data(GridModel::DataRowRole).toInt() >= 0 && model->column(index.column()).wrap)
            option->features |= QStyleOptionViewItem::WrapText;
    }

private:
    QPixmap picture(const GridModel *model, int dataRow, int column) const
    {
        const qint64 key = qint64(dataRow) * model->columnCount() + column;
        if (QPixmap *cached = pictures.object(key))
            return *cached;
        auto pixmap = std::make_unique<QPixmap>();
        // Bad bytes give an empty picture, never an error.
        pixmap->loadFromData(model->value(dataRow, column).toByteArray());
        const QPixmap result = *pixmap;
        const qsizetype cost = qsizetype(result.width()) * result.height() * 4;
        pictures.insert(key, pixmap.release(), std::max<qsizetype>(1, cost));
        return result;
    }
};

// The group-by box: the grouped columns, outermost first, each a button that removes its
// grouping; a header dragged onto the box groups by its column, and the box's menu offers every
// column for the keyboard.
class GridView::GroupByBox : public QFrame {
public:
    GroupByBox(GridView *grid)
        : QFrame(grid)
        , m_grid(grid)
        , m_layout(new QHBoxLayout(this))
        , m_menuButton(new QToolButton(this))
    {
        setObjectName(u"groupByBox"_s);
        setAccessibleName(u"Gruplama Kutusu"_s);
        setFrameShape(QFrame::StyledPanel);
        setAcceptDrops(true);
        m_layout->setContentsMargins(4, 3, 4, 3);
        m_menuButton->setObjectName(u"groupByMenu"_s);
        m_menuButton->setAccessibleName(u"Grupla"_s);
        m_menuButton->setPopupMode(QToolButton::InstantPopup);
        m_menuButton->setMenu(new QMenu(m_menuButton));
        // The style would draw the menu's arrow over the caption's end, in the corner: the
        // caption carries the arrow instead.
        m_menuButton->setText(u"Grupla ▾"_s);
        m_menuButton->setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0px; }"_s);
        connect(m_menuButton->menu(), &QMenu::aboutToShow, this, [this] { fillMenu(); });
        refresh();
    }

    void refresh()
    {
        while (QLayoutItem *item = m_layout->takeAt(0)) {
            if (item->widget() != m_menuButton)
                delete item->widget();
            delete item;
        }
        const GridModel *model = m_grid->model();
        const QList<int> &groups = model->groupColumns();
        if (groups.isEmpty()) {
            auto *hint = new QLabel(
                u"Bir sütuna göre gruplamak için sütun başlığını buraya sürükleyin"_s, this);
            hint->setObjectName(u"groupByHint"_s);
            hint->setTextFormat(Qt::PlainText);
            hint->setEnabled(false);
            m_layout->addWidget(hint);
        }
        // Tab reads the box as it is drawn, the removal buttons before the menu button; new
        // buttons would otherwise come last in the window, after the rows.
        QWidget *previous = m_menuButton;
        for (int column : groups) {
            auto *button = new QToolButton(this);
            QWidget::setTabOrder(previous, button);
            previous = button;
            const QString caption = model->column(column).headerText();
            button->setObjectName(u"groupBy_"_s + model->column(column).field);
            button->setText(caption + u"  ✕"_s);
            button->setAccessibleName(caption);
            button->setToolTip(u"Gruplamayı Kaldır"_s);
            connect(
                button, &QToolButton::clicked, m_grid, [this, column] { m_grid->ungroup(column); });
            m_layout->addWidget(button);
        }
        m_layout->addStretch(1);
        m_layout->addWidget(m_menuButton);
        if (previous != m_menuButton)
            QWidget::setTabOrder(previous, m_menuButton);
    }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (event->mimeData()->hasFormat(QString::fromLatin1(kColumnMimeType)))
            event->acceptProposedAction();
    }

    void dropEvent(QDropEvent *event) override
    {
        bool ok = false;
        const int column = event->mimeData()->data(QString::fromLatin1(kColumnMimeType)).toInt(&ok);
        if (!ok)
            return;
        event->acceptProposedAction();
        m_grid->groupBy(column);
    }

private:
    void fillMenu()
    {
        QMenu *menu = m_menuButton->menu();
        menu->clear();
        const GridModel *model = m_grid->model();
        for (int column = 0; column < model->columnCount(); ++column) {
            const GridColumn &col = model->column(column);
            if (col.field.isEmpty())
                continue;
            QAction *action = menu->addAction(col.headerText());
            action->setCheckable(true);
            action->setChecked(model->groupColumns().contains(column));
            connect(action, &QAction::toggled, m_grid, [this, column](bool on) {
                if (on)
                    m_grid->groupBy(column);
                else
                    m_grid->ungroup(column);
            });
        }
    }

    GridView *m_grid;
    QHBoxLayout *m_layout;
    QToolButton *m_menuButton;
};

GridView::GridView(QWidget *parent)
    : QWidget(parent)
    , m_model(std::make_unique<GridModel>())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_groupByBox = new GroupByBox(this);
    m_groupByBox->setHidden(true);
    layout->addWidget(m_groupByBox);

    m_view = new GridTableView(this);
    m_view->setObjectName(u"gridTable"_s);
    m_header = new Header(this);
    m_view->setHorizontalHeader(m_header);
    m_delegate = new Delegate(this);
    m_view->setItemDelegate(m_delegate);
    m_view->setModel(m_model.get());
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setWordWrap(false);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setVerticalHeader(new RowIndicator);
    QHeaderView *rows = m_view->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed); // no per-row measuring
    rows->setMinimumSectionSize(1);
    rows->setHidden(true);
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    m_view->setSortingEnabled(true);
    layout->addWidget(m_view);

    m_footer = new Footer(this);
    m_footer->setHidden(true);
    layout->addWidget(m_footer);
    layout->addWidget(new GridFilterBar(*m_model, this));

    connect(m_header, &QWidget::customContextMenuRequested, this, &GridView::headerContextMenu);
    const auto repaintFooter = [this] {
        m_footer->update();
        describeFooter();
    };
    connect(m_header, &QHeaderView::sectionResized, m_footer, repaintFooter);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, repaintFooter);
    connect(m_model.get(), &GridModel::summariesChanged, m_footer, repaintFooter);
    // Whatever sized the columns, and however long ago, new amounts may be wider than their
    // column: once the rows stop arriving, the columns are fitted to them. New rows are laid out
    // first, so that the scroll bar they bring is there when the columns are fitted: fitted
    // before it, they would be fitted and painted twice.
    connect(m_model.get(), &QAbstractItemModel::modelReset, this, &GridView::layOutNewRows);
    connect(m_model.get(), &GridModel::summariesChanged, this, &GridView::queueFitting);
    connect(m_model.get(), &QAbstractItemModel::modelReset, this, &GridView::queueFitting);
    connect(m_model.get(), &QAbstractItemModel::dataChanged, this, [this] {
        m_delegate->pictures.clear();
        m_longestTexts.clear(); // an edited cell may now be the longest
    });
    connect(m_model.get(), &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const QModelIndex current = m_view->currentIndex();
        m_savedGeneration = m_model->dataGeneration();
        m_savedDataRow = current.isValid() ? m_model->dataRow(current.row()) : -1;
        m_savedColumn = current.isValid() ? current.column() : 0;
    });
    connect(m_model.get(), &QAbstractItemModel::modelReset, this, [this] {
        m_delegate->pictures.clear();
        if (m_groupedBy != m_model->groupColumns()) {
            m_groupedBy = m_model->groupColumns();
            m_groupByBox->refresh();
        }
        applyColumnState();
        const bool sameRows = m_savedGeneration == m_model->dataGeneration();
        m_restoringCurrent = true;
        if (sameRows && m_savedDataRow >= 0) {
            const int row = m_model->rowOfDataRow(m_savedDataRow);
            if (row >= 0)
                m_view->setCurrentIndex(m_model->index(row, m_savedColumn));
        }
        m_restoringCurrent = false;
        // A reset fires no currentChanged of its own: new rows always tell the window what is
        // focused now; a filter, sort or collapse only when the focused line changed.
        const int now = currentDataRow();
        if (!sameRows || now != m_savedDataRow)
            Q_EMIT currentDataRowChanged(now);
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex &current) {
            if (!m_restoringCurrent)
                Q_EMIT currentDataRowChanged(
                    current.isValid() ? m_model->dataRow(current.row()) : -1);
        });
    connect(m_view, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (!m_model->isGroupRow(index.row()))
            return;
        // Opening or closing a group moves only the lines below it: the focus stays on its row.
        m_model->setExpanded(index.row(), !m_model->isExpanded(index.row()));
        m_view->setCurrentIndex(m_model->index(index.row(), index.column()));
    });
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        const int dataRow = m_model->dataRow(index.row());
        if (dataRow >= 0)
            Q_EMIT rowDoubleClicked(dataRow, index.column());
    });
}

GridView::~GridView()
{
    m_view->setModel(nullptr);
}

void GridView::setColumns(QList<GridColumn> columns)
{
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    m_model->setColumns(std::move(columns));
}

const QList<GridColumn> &GridView::columns() const
{
    return m_model->columns();
}

int GridView::columnOf(QStringView field) const
{
    return m_model->columnOf(field);
}

void GridView::setDataSetModel(DataSetModel *model)
{
    m_dataSource = model;
    attach();
}

void GridView::detach()
{
    m_attached = false;
    m_model->setSource(nullptr);
}

void GridView::attach()
{
    m_attached = m_dataSource != nullptr;
    m_model->setSource(m_dataSource);
}

bool GridView::isAttached() const
{
    return m_attached;
}

void GridView::beginUpdate()
{
    if (m_updateDepth++ == 0)
        setUpdatesEnabled(false);
}

void GridView::endUpdate()
{
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    setUpdatesEnabled(true);
    m_footer->update();
}

void GridView::setRowHeight(int height)
{
    m_view->verticalHeader()->setDefaultSectionSize(std::max(1, height));
}

int GridView::rowHeight() const
{
    return m_view->verticalHeader()->defaultSectionSize();
}

void GridView::setHeaderHeight(int height)
{
    m_header->setFixedHeight(height);
}

void GridView::setIndicatorWidth(int width)
{
    QHeaderView *rows = m_view->verticalHeader();
    rows->setHidden(width <= 0);
    rows->setFixedWidth(std::max(0, width));
}

void GridView::setWholeRowSelection(bool on)
{
    m_view->setSelectionBehavior(
        on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void GridView::setFooterVisible(bool on)
{
    m_footerWanted = on;
    showFooterWhenUseful();
}

bool GridView::isFooterVisible() const
{
    return m_footerWanted;
}

void GridView::showFooterWhenUseful()
{
    // A footer without a sum under any visible column would only take a list's rows.
    bool sums = false;
    for (int column = 0; column < m_model->columnCount() && !sums; ++column) {
        const GridColumn &col = m_model->column(column);
        sums = col.visible && col.summary != SummaryKind::None;
    }
    m_footer->setVisible(m_footerWanted && sums);
}

void GridView::setFilterButtons(bool on)
{
    m_header->filterButtons = on;
    m_header->viewport()->update();
}

void GridView::setColumnCustomisation(bool on)
{
    m_columnCustomisation = on;
}

void GridView::setGroupingAllowed(bool on)
{
    m_groupingAllowed = on;
}

void GridView::setGroupByBoxVisible(bool on)
{
    m_groupByBox->setVisible(on);
}

bool GridView::isGroupByBoxVisible() const
{
    return !m_groupByBox->isHidden();
}

void GridView::setGroupFooters(bool on)
{
    m_model->setGroupFooters(on);
}

void GridView::groupBy(int column)
{
    if (!m_groupingAllowed || column < 0 || column >= m_model->columnCount()
        || m_model->groupColumns().contains(column))
        return;
    QList<int> groups = m_model->groupColumns();
    groups.append(column);
    m_model->setGroupColumns(groups);
}

void GridView::ungroup(int column)
{
    QList<int> groups = m_model->groupColumns();
    if (column < 0)
        groups.clear();
    else
        groups.removeAll(column);
    m_model->setGroupColumns(groups);
}

void GridView::setSortingAllowed(bool on)
{
    m_view->setSortingEnabled(on);
    m_header->setSortIndicatorShown(on);
    if (!on && m_model->sortColumn() >= 0)
        m_model->sort(-1);
}

void GridView::setColumnVisible(QStringView field, bool visible)
{
    const int column = columnOf(field);
    if (column < 0)
        return;
    m_model->columnRef(column).visible = visible;
    applyColumnState();
}

bool GridView::isColumnVisible(QStringView field) const
{
    const int column = columnOf(field);
    return column >= 0 && m_model->column(column).visible;
}

void GridView::setColumnCustomizable(QStringView field, bool offered)
{
    const int column = columnOf(field);
    if (column >= 0)
        m_model->columnRef(column).customizable = offered;
}

void GridView::setColumnWidth(QStringView field, int width)
{
    const int column = columnOf(field);
    if (column >= 0)
        m_header->resizeSection(column, std::max(0, width));
}

void GridView::setColumnContentWidth(QStringView field, int width)
{
    const int column = columnOf(field);
    if (column >= 0 && m_model->column(column).contentWidth != std::max(0, width)) {
        m_model->columnRef(column).contentWidth = std::max(0, width);
        if (m_fitToContent)
            queueFitting();
    }
}

int GridView::columnWidth(QStringView field) const
{
    const int column = columnOf(field);
    return column < 0 ? 0 : m_header->sectionSize(column);
}

void GridView::queueFitting()
{
    if (m_fittingQueued)
        return;
    m_fittingQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_fittingQueued = false;
        if (m_fitToContent)
            fitColumnsToContent();
        else
            widenAmountColumns();
    });
}

void GridView::layOutNewRows()
{
    // The view lays new rows out on a timer of its own, which fires after the paint they asked
    // for and so paints them a second time: laid out now, they are painted once.
    m_view->doItemsLayout();
}

void GridView::setFitToContent(bool on)
{
    m_fitToContent = on;
    if (on) {
        m_view->viewport()->installEventFilter(this);
        fitColumnsToContent();
    } else {
        m_view->viewport()->removeEventFilter(this);
    }
}

void GridView::setElasticColumn(QStringView field)
{
    m_elasticField = field.toString();
    if (m_fitToContent)
        fitColumnsToContent();
}

bool GridView::keepsWhole(int column) const
{
    if (column < 0 || column >= m_model->columnCount())
        return false;
    const GridColumn &col = m_model->column(column);
    if (col.contentWidth > 0 || col.role == ColumnRole::Code)
        return true;
    if (col.kind != ColumnKind::Text || col.painter)
        return false;
    // Numbers and codes do not break into lines: a wrapped column cuts them all the same.
    if (col.field.contains(u"BARKOD"_s, Qt::CaseInsensitive))
        return true;
    const int field = m_model->data().columnIndex(col.field);
    if (field < 0)
        return false;
    switch (m_model->data().fields().at(field).type) {
    case FieldType::Integer:
    case FieldType::Int64:
    case FieldType::Float:
    case FieldType::DateTime:
        return true;
    default:
        return false;
    }
}

int GridView::captionWidth(int column) const
{
    return captionWidth(column, false);
}

int GridView::captionWidth(int column, bool narrowest) const
{
    if (column < 0 || column >= m_model->columnCount())
        return 0;
    const QString text = m_model->headerData(column, Qt::Horizontal).toString();
    // A raw field name is broken over two lines only when the grid has no room for it on one.
    const bool twoLines = m_header->holdsTwoLines() && (narrowest || !isFieldName(text));
    const int need = captionNeed(m_header->fontMetrics(), text, twoLines);
    // captionRoom is the section less what the caption cannot use (in a section wide enough for
    // its buttons).
    const int wide = std::max(need, Header::kButtonlessWidth + 1);
    return need + (wide - m_header->captionRoom(column, wide)) + 1;
}

int GridView::contentRowHeight(int lines) const
{
    const QFontMetrics metrics(m_view->font());
    return std::max(28, std::max(1, lines) * metrics.lineSpacing() + 4);
}

int GridView::wholeTextWidth(int column) const
{
    const GridColumn &col = m_model->column(column);
    if (col.contentWidth > 0)
        return col.contentWidth;
    return widthShowing(column, widestText(column));
}

QString GridView::widestText(int column) const
{
    // Every digit counted as wide as a 0, so that no other row of as many characters is wider.
    // Read once for each new set of rows: a grid is fitted again and again (resizes, scroll bars,
    // columns shown) over the same rows.
    if (m_longestTextsGeneration != m_model->dataGeneration()) {
        m_longestTexts.clear();
        m_longestTextsGeneration = m_model->dataGeneration();
    }
    const GridColumn &col = m_model->column(column);
    // By field, not by place: another set of columns may put another field at this index.
    const QString key = col.field.isEmpty() ? u"#"_s + QString::number(column) : col.field;
    const auto known = m_longestTexts.constFind(key);
    if (known != m_longestTexts.cend())
        return *known;
    QString widest = m_model->widestAmountText(column); // known without reading a cell
    const DataSet &data = m_model->data();
    const int field = data.columnIndex(col.field);
    if (widest.isEmpty() && field >= 0) {
        const FieldType type = data.fields().at(field).type;
        const bool told = col.kind == ColumnKind::Text && !col.format
            && (type == FieldType::Integer || type == FieldType::Int64 || type == FieldType::Text
                || type == FieldType::DateTime);
        if (told) {
            // The stored cells tell which one shows the longest text: the first search of a
            // session is not kept waiting while every row of its codes and numbers is made a
            // text.
            const int longest = data.longestCell(field);
            if (longest >= 0)
                widest = m_model->filterText(longest, column);
        } else {
            // Texts of the window's own making, and descriptions: each row's is made.
            for (int row = 0; row < data.rowCount(); ++row) {
                QString text = m_model->filterText(row, column);
                if (text.size() > widest.size())
                    widest = std::move(text);
            }
        }
    }
    for (QChar &c : widest) {
        if (c.isDigit())
            c = u'0';
    }
    m_longestTexts.insert(key, widest);
    return widest;
}

ColumnRole GridView::fitRole(int column) const
{
    const GridColumn &col = m_model->column(column);
    if (col.role != ColumnRole::Auto)
        return col.role;
    const bool pictures = col.kind == ColumnKind::Status || col.kind == ColumnKind::CheckBox
        || col.kind == ColumnKind::Picture
        || (col.kind == ColumnKind::ImageCombo && !col.showDescription);
    return pictures ? ColumnRole::Flag : ColumnRole::Auto;
}

int GridView::textWidth(int column) const
{
    // Measured on the data rather than on the lines in view, which may be collapsed groups; the
    // longest texts of the first rows stand for the rest, as a header's best fit does.
    constexpr int sampledRows = 1000;
    constexpr int measured = 8;
    const int rows = std::min(m_model->data().rowCount(), sampledRows);
    QList<QString> longest;
    for (int row = 0; row < rows; ++row) {
        QString text = m_model->filterText(row, column);
        if (longest.size() == measured && text.size() <= longest.last().size())
            continue;
        const auto at = std::upper_bound(longest.begin(), longest.end(), text,
            [](const QString &a, const QString &b) { return a.size() > b.size(); });
        longest.insert(at, std::move(text));
        if (longest.size() > measured)
            longest.removeLast();
    }
    const QFontMetrics cells(m_view->font());
    int widest = 0;
    for (const QString &text : std::as_const(longest))
        widest = std::max(widest, cells.horizontalAdvance(text));
    return widest > 0 ? widest + 14 : 0;
}

int GridView::viewHint(int column) const
{
    const auto *view = static_cast<const QAbstractItemView *>(m_view);
    const GridColumn &col = m_model->column(column);
    const bool picturesOnly = col.kind == ColumnKind::ImageCombo && !col.showDescription;
    // Group lines carry texts of their own; an empty list has nothing to sample.
    if (!picturesOnly || !m_model->groupColumns().isEmpty() || m_model->rowCount() == 0)
        return view->sizeHintForColumn(column);
    // A cell of pictures alone is as wide as its picture: of the first thousand rows (as many as
    // the view itself samples, from the top it shows), one row for each picture is measured
    // rather than every row, each through the delegate and the style. The first rows rather than
    // the view's: a column's width does not change with where the list is scrolled.
    constexpr int sampledRows = 1000;
    const int rows = std::min(m_model->rowCount(), sampledRows);
    QSet<qint64> pictures;
    int widest = 0;
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = m_model->index(row, column);
        const qint64 picture = qvariant_cast<QPixmap>(index.data(Qt::DecorationRole)).cacheKey();
        if (pictures.contains(picture))
            continue;
        pictures.insert(picture);
        widest = std::max(widest, view->sizeHintForIndex(index).width());
    }
    // The view counts the grid line into a column's hint.
    return m_view->showGrid() ? widest + 1 : widest;
}

int GridView::cellsWidth(int column) const
{
    // A long text (a note, a description) is shown in part unless the grid has room to spare;
    // its tooltip shows the rest.
    constexpr int longestText = 400;
    const GridColumn &col = m_model->column(column);
    if (keepsWhole(column))
        return wholeTextWidth(column);
    if (col.kind == ColumnKind::Text && !col.painter)
        return std::min(longestText, textWidth(column));
    return viewHint(column);
}

int GridView::elasticColumn() const
{
    const int named = m_elasticField.isEmpty() ? -1 : columnOf(m_elasticField);
    if (named >= 0 && m_model->column(named).visible)
        return named;
    for (int column = m_model->columnCount() - 1; column >= 0; --column) {
        const GridColumn &col = m_model->column(column);
        if (col.visible && col.kind == ColumnKind::Text && !col.painter && !keepsWhole(column))
            return column;
    }
    return -1;
}

void GridView::fitColumnsToContent()
{
    // A grid detached while its page loads has no rows to measure: it is fitted when they come.
    if (!m_attached && m_dataSource)
        return;
    QList<int> visible;
    for (int column = 0; column < m_model->columnCount(); ++column) {
        if (m_model->column(column).visible)
            visible.append(column);
    }
    if (visible.isEmpty())
        return;
    // A grid too narrow for its columns takes the room in the order of what users read least (as
    // gridview.h tells). The texts of columns kept whole never give way: the grid scrolls instead.
    const QFontMetrics cells(m_view->font());
    const int elastic = elasticColumn();
    const int count = m_model->columnCount();
    QList<int> widths(count, 0);
    QList<int> lowest(count, 0); // how narrow each may become at all
    QList<int> firstFloor(count, 0); // where a text stops giving way until the others have
    QList<int> secondFloor(count, 0);
    QList<ColumnRole> roles(count, ColumnRole::Auto);
    QList<bool> kept(count, false); // keepsWhole
    const int firstWords = cells.horizontalAdvance(u"0000000000"_s) + 10;
    const int fewLetters = cells.horizontalAdvance(u"000"_s) + 10;
    const int ellipsis = cells.horizontalAdvance(u"0"_s) + 10;
    qint64 total = 0;
    for (int column : std::as_const(visible)) {
        const GridColumn &col = m_model->column(column);
        const bool whole = keepsWhole(column);
        const bool text = col.kind == ColumnKind::Text && !col.painter;
        ColumnRole role = column == elastic ? ColumnRole::Name : fitRole(column);
        if (role == ColumnRole::Code)
            role = ColumnRole::Auto; // kept whole
        const int cellsNeed = cellsWidth(column); // reads a thousand rows: taken once
        const int caption = captionWidth(column);
        const int natural = std::max({ cellsNeed, caption, 24 });
        // How narrow it may become at all: a text to its "…"; what is read whole to its cells,
        // with its caption on two lines unless that caption may give way; a picture to itself.
        int minimum = text && !whole ? ellipsis : std::max(whole ? 0 : 28, cellsNeed);
        if (whole && role != ColumnRole::Flag && role != ColumnRole::Extra)
            minimum = std::max(minimum, captionWidth(column, true));
        // A raw field name stays whole: two such captions cut short would read the same.
        if (col.caption.isEmpty() && !col.field.isEmpty() && role != ColumnRole::Flag
            && role != ColumnRole::Extra)
            minimum = std::max(minimum, captionWidth(column, true));
        minimum = std::min(natural, minimum);
        // A text gives way in steps: first to the narrower of its cells and its caption (a name
        // to its first words), then to a few letters, then, when nothing else is left, to "…".
        int first = minimum;
        int second = minimum;
        if (text && !whole) {
            second = std::clamp(fewLetters, minimum, natural);
            first = std::clamp(role == ColumnRole::Name ? firstWords : std::min(cellsNeed, caption),
                second, natural);
        }
        roles[column] = role;
        kept[column] = whole;
        widths[column] = natural;
        lowest[column] = minimum;
        firstFloor[column] = first;
        secondFloor[column] = second;
        total += natural;
    }
    const int available = m_view->viewport()->width();
    if (available > 0 && total < available && elastic >= 0)
        widths[elastic] += int(available - total);
    // Shrinks the columns by `excess` at most, in proportion to what each can give above its
    // floor; returns what is still missing.
    const auto giveWay = [&](qint64 excess, const QList<int> &floors, auto &&takesPart) {
        qint64 room = 0;
        for (int column : std::as_const(visible)) {
            if (takesPart(column))
                room += std::max(0, widths.at(column) - floors.at(column));
        }
        if (excess <= 0 || room <= 0)
            return excess;
        const qint64 take = std::min(excess, room);
        qint64 taken = 0;
        for (int column : std::as_const(visible)) {
            const qint64 spare = std::max(0, widths.at(column) - floors.at(column));
            if (!takesPart(column) || spare <= 0)
                continue;
            const qint64 give = spare * take / room;
            widths[column] -= int(give);
            taken += give;
        }
        // What the rounding left, from the first columns that still have some to give.
        for (int column : std::as_const(visible)) {
            if (taken >= take)
                break;
            if (!takesPart(column))
                continue;
            const qint64 give = std::min<qint64>(
                take - taken, std::max(0, widths.at(column) - floors.at(column)));
            widths[column] -= int(give);
            taken += give;
        }
        return excess - taken;
    };
    if (available > 0 && total > available) {
        const auto playing = [&](ColumnRole role) {
            return [&roles, role](int column) { return roles.at(column) == role; };
        };
        const auto otherTexts
            = [&](int column) { return roles.at(column) == ColumnRole::Auto && !kept.at(column); };
        qint64 excess = total - available;
        excess = giveWay(excess, lowest, playing(ColumnRole::Flag));
        excess = giveWay(excess, lowest, playing(ColumnRole::Extra));
        excess = giveWay(excess, firstFloor, otherTexts);
        excess = giveWay(excess, lowest,
            [&](int column) { return roles.at(column) == ColumnRole::Auto && kept.at(column); });
        excess = giveWay(excess, firstFloor, playing(ColumnRole::Name));
        excess = giveWay(excess, secondFloor, otherTexts);
        excess = giveWay(excess, secondFloor, playing(ColumnRole::Name));
        giveWay(excess, lowest, [&](int column) { return !kept.at(column); });
    }
    // The view repaints once for all the widths, with the scroll bars they call for, rather than
    // once more for each resized column on a timer after the first paint.
    beginUpdate();
    {
        const QSignalBlocker quiet(m_header);
        for (int column : std::as_const(visible))
            m_header->resizeSection(column, widths.at(column));
    }
    m_view->settleScrollBars();
    m_view->viewport()->update();
    m_footer->update();
    describeFooter();
    endUpdate();
}

int GridView::amountWidth(int column) const
{
    return widthShowing(column, m_model->widestAmountText(column));
}

int GridView::widthShowing(int column, const QString &widest) const
{
    if (widest.isEmpty())
        return 0;
    // The cell's and the footer's margins on both sides, and a little air.
    const QFontMetrics cells(m_view->font());
    const QFontMetrics footer(m_footer->font());
    return std::max(cells.horizontalAdvance(widest) + 14,
        footer.horizontalAdvance(m_model->summaryText(column)) + 12);
}

void GridView::widenAmountColumns()
{
    for (int column = 0; column < m_model->columnCount(); ++column) {
        if (!m_model->column(column).visible)
            continue;
        const int needed = amountWidth(column);
        if (m_header->sectionSize(column) < needed)
            m_header->resizeSection(column, needed);
    }
}

void GridView::setHeaderColours(const QColor &background, const QColor &text)
{
    m_header->textColour = text;
    m_header->setStyleSheet(u"QHeaderView::section { background: %1; color: %2; font-weight: bold; "
                            "padding: 2px 4px; border: 0px; border-right: 1px solid #555; }"_s.arg(
                                background.name(), text.name()));
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    m_header->viewport()->update();
}

void GridView::setFilter(QStringView field, const std::optional<QString> &text)
{
    m_model->setFilter(columnOf(field), text);
}

void GridView::clearFilter()
{
    m_model->clearFilter();
}

void GridView::sortBy(QStringView field, Qt::SortOrder order)
{
    const int column = columnOf(field);
    if (m_view->isSortingEnabled() && column >= 0)
        m_header->setSortIndicator(column, order); // sorts through the view
    else
        m_model->sort(column, order);
}

void GridView::setGroupFields(const QStringList &fields)
{
    QList<int> columns;
    for (const QString &field : fields)
        columns.append(columnOf(field));
    m_model->setGroupColumns(columns);
}

QStringList GridView::groupFields() const
{
    QStringList fields;
    for (int column : m_model->groupColumns())
        fields.append(m_model->column(column).field);
    return fields;
}

void GridView::collapseAll()
{
    m_model->setAllExpanded(false);
}

void GridView::expandAll()
{
    m_model->setAllExpanded(true);
}

QListWidget *GridView::showFilterList(int column)
{
    if (column < 0 || column >= m_model->columnCount())
        return nullptr;
    auto *list = new QListWidget(this);
    list->setObjectName(u"filterList"_s);
    list->setWindowFlags(Qt::Popup);
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->setUniformItemSizes(true);
    list->addItem(u"(Tümü)"_s);
    list->addItems(m_model->filterValues(column));
    const std::optional<QString> current = m_model->filter(column);
    const QList<QListWidgetItem *> selected
        = list->findItems(current.value_or(u"(Tümü)"_s), Qt::MatchExactly);
    if (!selected.isEmpty())
        list->setCurrentItem(selected.first());
    const auto choose = [this, list, column](QListWidgetItem *item) {
        const bool all = list->row(item) == 0;
        list->close();
        m_model->setFilter(column, all ? std::nullopt : std::optional<QString>(item->text()));
        m_header->viewport()->update();
    };
    connect(list, &QListWidget::itemClicked, this, choose);
    // From the keyboard: Enter picks the value, Escape leaves the filter as it was.
    connect(list, &QListWidget::itemActivated, this, choose);
    connect(new QShortcut(QKeySequence::Cancel, list, nullptr, nullptr, Qt::WidgetShortcut),
        &QShortcut::activated, list, &QWidget::close);
    list->setAccessibleName(m_model->column(column).headerText());
    const QRect button = m_header->buttonRect(column);
    list->resize(std::max(220, m_header->sectionSize(column)), 300);
    list->move(m_header->viewport()->mapToGlobal(
        QPoint(button.right() - list->width(), m_header->height())));
    list->show();
    list->setFocus();
    return list;
}

QMenu *GridView::showColumnMenu(int column, const QPoint &globalPos)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(u"columnMenu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (m_columnCustomisation) {
        for (int i = 0; i < m_model->columnCount(); ++i) {
            const GridColumn &col = m_model->column(i);
            if (!col.customizable)
                continue;
            QAction *action = menu->addAction(col.headerText());
            action->setCheckable(true);
            action->setChecked(col.visible);
            connect(action, &QAction::toggled, this, [this, i](bool on) {
                m_model->columnRef(i).visible = on;
                applyColumnState();
            });
        }
    }
    if (m_groupingAllowed && column >= 0 && column < m_model->columnCount()) {
        if (!menu->isEmpty())
            menu->addSeparator();
        connect(menu->addAction(u"Bu Sütuna Göre Grupla"_s), &QAction::triggered, this,
            [this, column] { groupBy(column); });
        QAction *ungroupAll = menu->addAction(u"Gruplamayı Kaldır"_s);
        ungroupAll->setEnabled(!m_model->groupColumns().isEmpty());
        connect(ungroupAll, &QAction::triggered, this, [this] { ungroup(-1); });
    }
    if (menu->isEmpty()) {
        menu->deleteLater();
        return nullptr;
    }
    menu->popup(globalPos);
    return menu;
}

QList<QAction *> GridView::setRowMenu(QMenu &menu, std::initializer_list<RowMenuItem> items)
{
    QList<QAction *> actions;
    for (const RowMenuItem &item : items) {
        if (!actions.isEmpty() && item.separated)
            menu.addSeparator();
        QAction *action = menu.addAction(QString::fromUtf16(item.caption));
        action->setObjectName(QString::fromUtf16(item.name));
        actions.append(action);
    }
    // A scroll area hands its viewport's context menu event to itself, so the request comes
    // from the view, in the viewport's coordinates.
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, &menu,
        [this, menu = &menu](
            const QPoint &pos) { menu->popup(m_view->viewport()->mapToGlobal(pos)); });
    return actions;
}

void GridView::headerContextMenu(const QPoint &pos)
{
    showColumnMenu(m_header->logicalIndexAt(pos), m_header->viewport()->mapToGlobal(pos));
}

void GridView::applyColumnState()
{
    for (int column = 0; column < m_model->columnCount(); ++column)
        m_header->setSectionHidden(column, !m_model->column(column).visible);
    if (m_fitToContent)
        queueFitting();
    showFooterWhenUseful();
    applyGroupSpans();
    m_footer->update();
    describeFooter();
}

void GridView::describeFooter()
{
    // The footer is painted; a screen reader reads its sums from here, each after its column.
    QStringList sums;
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const QString text
            = m_header->isSectionHidden(column) ? QString() : m_model->summaryText(column);
        if (!text.isEmpty())
            sums.append(m_model->column(column).headerText() + u": "_s + text);
    }
    m_footer->setAccessibleName(u"Toplamlar"_s);
    m_footer->setAccessibleDescription(sums.join(u"; "_s));
}

void GridView::applyGroupSpans()
{
    m_view->clearSpans();
    if (m_model->groupColumns().isEmpty())
        return;
    // The group's caption runs over the columns up to the first one with a summary.
    int first = -1;
    int span = 0;
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const GridColumn &col = m_model->column(column);
        if (first < 0) {
            if (col.visible)
                first = column;
            else
                continue;
        } else if (col.visible && col.summary != SummaryKind::None) {
            break;
        }
        ++span;
    }
    // With group footers the group row holds only its caption, over the whole row.
    if (m_model->groupFooters())
        span = m_model->columnCount() - first;
    if (first < 0 || span < 2)
        return;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->isGroupRow(row))
            m_view->setSpan(row, first, 1, span);
    }
}

int GridView::currentDataRow() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? m_model->dataRow(current.row()) : -1;
}

void GridView::setCurrentDataRow(int dataRow)
{
    const int row = m_model->rowOfDataRow(dataRow);
    if (row < 0)
        return;
    const QModelIndex current = m_view->currentIndex();
    m_view->setCurrentIndex(m_model->index(row, current.isValid() ? current.column() : 0));
}

int GridView::rowCount() const
{
    return m_model->rowCount();
}

QVariant GridView::value(int dataRow, QStringView field) const
{
    return m_model->data().value(dataRow, field);
}

const DataSet &GridView::data() const
{
    return m_model->data();
}

QString GridView::footerText(QStringView field) const
{
    return m_model->summaryText(columnOf(field));
}

QTableView *GridView::view() const
{
    return m_view;
}

GridModel *GridView::model() const
{
    return m_model.get();
}

void GridView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Q_EMIT resized();
}

bool GridView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Resize && m_fitToContent) {
        // Fitted once the sizes settle (a scroll bar coming or going resizes again); the rows'
        // height alone changes nothing of the columns.
        const auto *resize = static_cast<const QResizeEvent *>(event);
        if (resize->size().width() != resize->oldSize().width())
            queueFitting();
    }
    return QWidget::eventFilter(watched, event);
}
