#include "app/pages/gridgorunumu.h"

#include "platform/widgets/gridview.h"
#include "platform/widgets/pictures.h"

using namespace Qt::Literals::StringLiterals;

QPixmap stokResmiVar()
{
    return svgPicture(u"var"_s, QSize(18, 18));
}

QPixmap evetResmi()
{
    return svgPicture(u"evet"_s, QSize(18, 18));
}
