#pragma once

namespace platform {

/// The processors this process may run on: those of its affinity mask where
/// the system has one (`taskset`, a container's cpuset, a job object), else
/// those the system reports; 0 when neither can be learnt.
unsigned UsableProcessorCount();

}  // namespace platform
