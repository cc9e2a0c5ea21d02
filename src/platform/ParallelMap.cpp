#include "ParallelMap.h"

#include "Dispatch.h"
#include "HandOver.h"

#include <QThreadPool>

namespace Dispatch::Detail {

void startHelpers(const std::shared_ptr<MapState>& state, const std::function<void(int)>& run) {
    QThreadPool* pool = &Dispatch::globalPool();
    const int helpers = std::min(state->count, pool->maxThreadCount()) - 1;
    for (int i = 0; i < helpers; ++i)
        if (!pool->tryStart(HandOver::carry([state, run] { state->drain(run); })))
            break; // the pool is busy: the caller and the helpers already started do the rest
}

} // namespace Dispatch::Detail
