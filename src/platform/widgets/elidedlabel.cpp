/*
 * Draws the label's text cut to its current width with a trailing ellipsis, while text() keeps the
 * whole string. shownText() alone decides the cut, so painting, isElided() and the tooltip agree.
 * A tooltip set on the label by code wins over the one made here.
 */
#include "platform/widgets/elidedlabel.h"

#include "platform/widgets/plaintooltip.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

using namespace Qt::Literals::StringLiterals;

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
}

QString ElidedLabel::shownText() const
{
    // The same margin comes off both sides as in paintEvent, so the measured room matches the
    // drawn area; a negative room is clamped to zero.
    const int room = contentsRect().width() - 2 * margin();
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, room));
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A few letters and the ellipsis: the rest gives way before anything overlaps.
    const QSize full = QLabel::minimumSizeHint();
    return { std::min(full.width(), fontMetrics().horizontalAdvance(u"MMM…"_s)), full.height() };
}

bool ElidedLabel::event(QEvent *event)
{
    // Only without a tooltip of its own does the label answer with the full text, and only while
    // the text is cut.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (isElided())
            QToolTip::showText(help->globalPos(), plainToolTip(text()), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, int(alignment()) | Qt::TextSingleLine, palette(),
        isEnabled(), shownText(), foregroundRole());
}
