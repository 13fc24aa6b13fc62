#include "controls/RealTimeMarquee.h"
#include "fonts.h"

#include <QTest>

class TestMarquee : public QObject {
    Q_OBJECT
};

std::unique_ptr<QObject> makeMarqueeTest()
{
    return std::make_unique<TestMarquee>();
}

#include "tst_marquee.moc"
