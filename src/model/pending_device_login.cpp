/*
 * Returns a member-wise copy made by the struct's implicit copy.
 */
#include "model/pending_device_login.h"

namespace vorn {

PendingDeviceLogin clone_pending_login(const PendingDeviceLogin& login) {
    return login;
}

}  // namespace vorn
