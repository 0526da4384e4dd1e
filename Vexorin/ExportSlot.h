// One process-wide instance per type, made and released under the
// conversion lock.
#pragma once

#include <memory>

#include "VAVIza/CSWFLib/kroDataKeeper.h"

namespace vex::app {

template <typename T>
std::unique_ptr<T>& Slot()
{
    static std::unique_ptr<T> instance;
    return instance;
}

template <typename T>
T* MakeSlot()
{
    kroConversionGuard hold;
    auto& slot = Slot<T>();
    if (!slot)
        slot = std::make_unique<T>();
    return slot.get();
}

template <typename T>
void ReleaseSlot()
{
    kroConversionGuard hold;
    Slot<T>().reset();
}

}  // namespace vex::app
