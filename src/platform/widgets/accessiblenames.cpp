#include "platform/widgets/accessiblenames.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

namespace {

QString withValue(QString meaning, const QString &value)
{
    meaning = meaning.simplified();
    while (meaning.endsWith(u':') || meaning.endsWith(u'.'))
        meaning = meaning.chopped(1).trimmed();
    const QString shown = value.simplified();
    return shown.isEmpty() ? meaning : meaning + u": "_s + shown;
}

const char *const frameProperty = "tovrane_accessible_frame";

QAccessibleInterface *frameFactory(const QString &className, QObject *object)
{
    // Asked first with the object's own class name: only the marked window's class answers.
    if (!object || !object->isWidgetType() || !object->property(frameProperty).toBool()
        || className != QLatin1StringView(object->metaObject()->className()))
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
}

} // namespace

void nameValueLabel(QLabel &value, const QLabel &caption)
{
    nameValueLabel(value, caption.text());
}

void nameValueLabel(QLabel &value, const QString &caption)
{
    value.setAccessibleName(withValue(caption, value.text()));
}

void nameByCaption(QWidget &field, const QLabel &caption)
{
    field.setAccessibleName(withValue(caption.text(), QString()));
}

void exposeAsFrame(QWidget &window)
{
    static const bool installed = [] {
        QAccessible::installFactory(frameFactory);
        return true;
    }();
    Q_UNUSED(installed);
    window.setProperty(frameProperty, true);
}

void nameCountButton(QAbstractButton &button)
{
    button.setAccessibleName(withValue(button.toolTip(), button.text()));
}
