// Feeds arbitrary UTF-16 (lone surrogates included) to the HTML subset parser and the reference
// and colour readers. Beyond not crashing: a valid text written back with InnerHTML parses again
// to the same text, and a faulty one still yields a tree that writes out.

#include "controls/SimpleHTML.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * 2);
    const QString text = QString::fromStdU16String(units);

    const TSimpleHTML doc(text);
    const QString written = doc.InnerHTML();
    (void)doc.InnerText();
    if (doc.IsValid()) {
        const TSimpleHTML again(written);
        if (!again.IsValid() || again.InnerHTML() != written)
            std::abort();
    }
    const QString decoded = DecodeEntities(text);
    if (DecodeEntities(EncodeEntities(decoded)) != decoded)
        std::abort();
    (void)HTMLToColor(text, QColor(1, 2, 3));
    return 0;
}
