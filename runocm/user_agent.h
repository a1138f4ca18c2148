// The user-agent header in the portal library's two forms: the browser settings it contributes
// to the carrier library's header before every connection, and the header decoded into the
// fixed record of RUNOGetUserAgentStruct. Any thread.
#pragma once

#include <string_view>

#include "runocm/include/runocm.h"

namespace runocm {

// Copies "ServiceType", "BrowserType" and "BrowserVersion" from this library's key into the
// shared key as text ("2", "03" and "10" when missing); the connect calls run it first.
void CopyBrowserSettings();

// Fills `info` from the header's fixed unit positions; fields whose units lie beyond the end of a
// short header are 0. `info->padding` and `info->reserved` are left as they are.
void DecodeUserAgentRecord(std::u16string_view header, RunoUserAgentInfo* info);

}  // namespace runocm
