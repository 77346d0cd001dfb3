#pragma once
// Identifiers the system makes, cut from a random UUID: its 32 lower-case hexadecimal digits, or its
// hyphenated text where noted.
#include <string>

#include "platform/uuid_source.h"

namespace vorn {

std::string new_instance_id(UuidSource& uuids);         // "inst-" + first 10 of the hyphenated text
std::string new_server_id(UuidSource& uuids);           // "srv-" + 8 digits
std::string new_offline_account_id(UuidSource& uuids);  // "offline-" + 8 digits
std::string new_ms_account_id(UuidSource& uuids);       // "ms-" + 10 digits
std::string new_login_flow_id(UuidSource& uuids);       // 10 digits
std::string new_import_job_id(UuidSource& uuids);       // the whole hyphenated text (36 characters)

}  // namespace vorn
