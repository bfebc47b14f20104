// The page store of earlier downloads: a file from the application folder,
// checked before any of it is used.
#include "fuzzinput.h"
#include "retrieval/downloadstore.h"


using namespace trovik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApp();
    const DownloadStore store(QString(), 4711, QStringLiteral("5.0"));
    StoredPages pages;
    QString why;
    const QByteArray bytes = fuzz::view(data, size);
    if (store.decode(bytes, pages, &why) == DownloadStore::Loaded::Pages) {
        const StoredPages trimmed = pages.trimmed();
        if (!pages.agreesWith(trimmed) || store.encode(pages) != bytes)
            __builtin_trap(); // what loads is what would be written
    }
    return 0;
}
