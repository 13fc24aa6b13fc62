#include "platform/widgets/accessiblenames.h"

#include <QAbstractButton>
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

} // namespace

void nameValueLabel(QLabel &value, const QLabel &caption)
{
    value.setAccessibleName(withValue(caption.text(), value.text()));
}

void nameCountButton(QAbstractButton &button)
{
    button.setAccessibleName(withValue(button.toolTip(), button.text()));
}
