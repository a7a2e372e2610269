// Any bytes offered as the JSON form of an action file: the reader loads the list whole
// or not at all, and what it loads can be saved as XML and read back unchanged.
#include "roundtrip.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    const actionfile::LoadResult result = actionfile::readJson(input);
    checkLoadResult(result);
    return 0;
}
