/*
 * Shows a notice of the model's header filters and keeps it up to date. The constructor builds a
 * label and a clear button, then refreshes once. After that, refresh runs on every model reset,
 * and setFilter, clearFilter and a reload of the rows all cause one. The clear button only asks
 * the model to clear its filters; the reset that follows is what hides the bar.
 */
#include "platform/widgets/gridfilterbar.h"

#include "platform/widgets/gridmodel.h"
#include "platform/widgets/plaintooltip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

GridFilterBar::GridFilterBar(GridModel &model, QWidget *parent)
    : QFrame(parent)
    , m_model(model)
{
    setObjectName(u"filterBar"_s);
    setAccessibleName(u"Süzme"_s);
    setFrameShape(QFrame::StyledPanel);
    // The colour of a notice, so that a filtered list does not pass for a whole one.
    setAutoFillBackground(true);
    QPalette notice = palette();
    notice.setColor(QPalette::Window, QColor(255, 244, 204));
    notice.setColor(QPalette::WindowText, QColor(64, 48, 0));
    setPalette(notice);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 2, 2);
    m_text = new QLabel(this);
    m_text->setObjectName(u"filterText"_s);
    m_text->setTextFormat(Qt::PlainText);
    // With the Ignored policy, a long condition cannot widen the grid; the label is cut instead.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // long texts are cut
    layout->addWidget(m_text, 1);
    m_clear = new QPushButton(u"Süzmeyi Kaldır"_s, this);
    m_clear->setObjectName(u"filterClear"_s);
    // Turning off auto-default keeps Enter pressed in the window from clearing the filters.
    m_clear->setAutoDefault(false);
    layout->addWidget(m_clear);

    connect(m_clear, &QPushButton::clicked, this, [this] { m_model.clearFilter(); });
    // A filter change is reported only as a model reset, so this connection is what keeps the text
    // and the counts current.
    connect(&m_model, &QAbstractItemModel::modelReset, this, &GridFilterBar::refresh);
    refresh();
}

QString GridFilterBar::conditionText(const GridModel &model)
{
    QStringList conditions;
    // Goes through the columns by model index, including hidden ones, so a filter on a hidden
    // column still shows up in the condition.
    for (int column = 0; column < model.columnCount(); ++column) {
        if (const std::optional<QString> value = model.filter(column))
            conditions.append(model.column(column).headerText() + u" = "_s + *value);
    }
    // An empty result means no filter is set, and refresh takes that as the sign to hide the bar.
    return conditions.isEmpty() ? QString() : u"Süzülmüş: "_s + conditions.join(u" ve "_s);
}

void GridFilterBar::refresh()
{
    const QString condition = conditionText(m_model);
    if (condition.isEmpty()) {
        setHidden(true);
        return;
    }
    // Passing rows against all the data set's rows: 145 rows that pass out of 420 read "(145 / 420
    // satır)".
    const QString text = condition + u" ("_s + QString::number(m_model.passingRowCount()) + u" / "_s
        + QString::number(m_model.data().rowCount()) + u" satır)"_s;
    m_text->setText(text);
    // The tooltip repeats the full text, since the label may be cut.
    m_text->setToolTip(plainToolTip(text));
    setHidden(false);
}
