/*
 * Makes each identifier by taking a slice of a fresh UUID's text and prefixing it. Each call draws
 * one UUID from the source.
 */
#include "model/ids.h"

namespace vorn {
namespace {

// Keeps the first `digits` hex characters. For example, "srv-" with 8 gives a 12-character
// identifier.
std::string cut(UuidSource& uuids, const char* prefix, std::size_t digits) {
    return prefix + uuids.next().hex().substr(0, digits);
}

}  // namespace

std::string new_instance_id(UuidSource& uuids) {
    // The hyphenated text's first 10 characters are 8 hex digits, a hyphen and one more digit.
    return "inst-" + uuids.next().hyphenated().substr(0, 10);
}
std::string new_server_id(UuidSource& uuids) {
    return cut(uuids, "srv-", 8);
}
std::string new_offline_account_id(UuidSource& uuids) {
    return cut(uuids, "offline-", 8);
}
std::string new_ms_account_id(UuidSource& uuids) {
    return cut(uuids, "ms-", 10);
}
std::string new_login_flow_id(UuidSource& uuids) {
    return cut(uuids, "", 10);
}
std::string new_import_job_id(UuidSource& uuids) {
    return uuids.next().hyphenated();
}

}  // namespace vorn
