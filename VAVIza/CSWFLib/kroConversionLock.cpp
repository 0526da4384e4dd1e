// The conversion lock, in a file of its own: the reader's commands take it
// (the Flex parse of the tree) without linking the model.
#include <mutex>

#include "VAVIza/CSWFLib/kroDataKeeper.h"

std::recursive_mutex& kroConversionMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}
