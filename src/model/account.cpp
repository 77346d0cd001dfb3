#include "model/account.h"

namespace vorn {

// Records own their texts and lists, so these copies share nothing with the originals.
std::vector<CapeInfo> clone_cape_list(const std::vector<CapeInfo>& capes) {
    return capes;
}

std::vector<Account> clone_account_list(const std::vector<Account>& accounts) {
    return accounts;
}

}  // namespace vorn
