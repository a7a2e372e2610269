// Any bytes offered as an XML action file: the reader loads the file whole or not at all,
// and what it loads survives saving and opening again.
#include "roundtrip.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    const actionfile::LoadResult result = actionfile::readXml(input);
    checkLoadResult(result);
    const actionfile::LoadResult again = actionfile::readXml(input);
    FUZZ_CHECK(again.status == result.status && again.frames == result.frames,
               "the same file reads the same way twice");
    return 0;
}
