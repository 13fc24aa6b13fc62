/*
 * Keeps each label's first accessible name in a dynamic property, so later calls rebuild the name
 * from that caption and not from a name that already holds an older value.
 */
#include "dialogs/degeradlari.h"

#include "platform/widgets/accessiblenames.h"

#include <QLabel>
#include <QVariant>

namespace {

const char *const baslikOzelligi = "tovrane_value_caption";

} // namespace

void degerAdiniYenile(QLabel &etiket)
{
    QVariant baslik = etiket.property(baslikOzelligi);
    if (!baslik.isValid()) {
        if (etiket.accessibleName().isEmpty())
            return;
        baslik = etiket.accessibleName();
        etiket.setProperty(baslikOzelligi, baslik);
    }
    nameValueLabel(etiket, baslik.toString());
}

void degerAdlariniYenile(QWidget &pencere)
{
    for (QLabel *etiket : pencere.findChildren<QLabel *>())
        degerAdiniYenile(*etiket);
}
