#include "model/account.h"

namespace vorn {

// Records own their texts and lists, so these copies share nothing with the originals.
std::vector<CapeInfo> clone_cape_list(const std::vector<CapeInfo>& capes) {
    return capes;
}

std::vector<Account> clone_account_list(const std::vector<Account>& accounts) {
    std::vector<Account> out;
    out.reserve(accounts.size());
    for (const auto& account : accounts) {
        Account copy = account;
        copy.capes = clone_cape_list(account.capes);
        out.push_back(std::move(copy));
    }
    return out;
}

}  // namespace vorn
