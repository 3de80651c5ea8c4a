/*
 * Turns a task's status into a fixed name; Completed reads as RanToCompletion, and a value outside
 * the enum falls back to Running.
 */
#include "engine/device/task.h"

namespace engine::device {

std::string_view TaskStatusName(TaskStatus status) {
    switch (status) {
        case TaskStatus::Running:
            return "Running";
        case TaskStatus::Completed:
            return "RanToCompletion";
        case TaskStatus::Faulted:
            return "Faulted";
        case TaskStatus::Canceled:
            return "Canceled";
    }
    return "Running";
}

}  // namespace engine::device
