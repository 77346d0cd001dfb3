#include "model/instance.h"

namespace vorn {

// Records own their texts, so a copy is a full, independent copy.
Instance clone_instance(const Instance& instance) {
    return instance;
}

std::vector<Instance> clone_instance_list(const std::vector<Instance>& instances) {
    return instances;
}

}  // namespace vorn
