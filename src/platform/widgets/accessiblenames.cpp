/*
 * Derives accessible names from caption texts and shown values, and gives marked widgets a chosen
 * accessible role. withValue tidies a caption and appends the value. exposeWithRole marks a widget
 * with a dynamic property, and a factory installed once answers the accessibility framework for
 * marked widgets with a QAccessibleWidget of that role.
 */
#include "platform/widgets/accessiblenames.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

namespace {

QString withValue(QString meaning, const QString &value)
{
    meaning = meaning.simplified();
    // Strips any run of trailing colons and full stops together with the spaces between them:
    // "Cari Adı :" becomes "Cari Adı".
    while (meaning.endsWith(u':') || meaning.endsWith(u'.'))
        meaning = meaning.chopped(1).trimmed();
    const QString shown = value.simplified();
    // A value such as "  X  LTD " becomes "X LTD"; an empty or blank value leaves the caption
    // alone.
    return shown.isEmpty() ? meaning : meaning + u": "_s + shown;
}

const char *const roleProperty = "tovrane_accessible_role";

QAccessibleInterface *roleFactory(const QString &className, QObject *object)
{
    // Asked first with the object's own class name: only the marked widget's class answers.
    if (!object || !object->isWidgetType() || !object->property(roleProperty).isValid()
        || className != QLatin1StringView(object->metaObject()->className()))
        return nullptr;
    // The role is stored as an int in the property and cast back to the enum here.
    return new QAccessibleWidget(static_cast<QWidget *>(object),
        static_cast<QAccessible::Role>(object->property(roleProperty).toInt()));
}

void exposeWithRole(QWidget &widget, QAccessible::Role role)
{
    // The static initialiser installs the factory exactly once per process, on the first widget
    // exposed.
    static const bool installed = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    widget.setProperty(roleProperty, int(role));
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
    // An empty value makes the name the bare caption, without a trailing colon.
    field.setAccessibleName(withValue(caption.text(), QString()));
}

void exposeAsFrame(QWidget &window)
{
    exposeWithRole(window, QAccessible::Window);
}

void exposeAsPicture(QWidget &picture)
{
    exposeWithRole(picture, QAccessible::Graphic);
}

void nameCountButton(QAbstractButton &button)
{
    button.setAccessibleName(withValue(button.toolTip(), button.text()));
}
