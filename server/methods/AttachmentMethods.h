#pragma once
// Attachments: "AA_PostFile/", "AA_InputFile/" and the attachment form of "AA_GetFile/".
#include <string>

#include "server/methods/MethodContext.h"

namespace qv::server {

// "AA_GetFile/" fileflag "1": the stored file, its "l_" or "s_" picture as "filecontent", or an
// empty "filecontent" with a "msg" (names of another form, files no readable row names).
void ServeAttachment(MethodContext& ctx, const std::string& uid);

}  // namespace qv::server
