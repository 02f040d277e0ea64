#pragma once
// Web-request mode: the process registers the requests patrons send from the
// library's web pages. Their rows carry the WEB flag and every request that
// is not delivered at once gets its slip. The host program turns it on.

namespace kora {

bool& WebRequestMode();

} // namespace kora
