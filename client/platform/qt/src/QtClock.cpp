/*
 * Gives the system's wall clock as UTC milliseconds since the Unix epoch.
 */
#include "mirvo/platform/qt/QtClock.h"

#include <QDateTime>

namespace mirvo {

std::int64_t QtClock::UtcMillis() const {
    return QDateTime::currentMSecsSinceEpoch();
}

}  // namespace mirvo
