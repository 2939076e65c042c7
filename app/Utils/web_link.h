#pragma once

class QString;
class QUrl;

// Whether a link is a web address that may leave the app: http or https with a host. Anything
// else (file:, javascript:, data:, a custom scheme, a path without a scheme) could read local
// files or start a program, so it is never opened or fetched.
namespace web_link {

bool isWebLink(const QUrl &url);
// The text without surrounding blanks, read strictly: a link that needs repairs is no link.
bool isWebLink(const QString &link);
// Whether a link starts a mail to that one address alone: mailto with exactly that recipient
// (in any case) and no others added through "to", "cc" or "bcc" in its query.
bool isMailTo(const QUrl &url, const QString &address);
// Whether a host is an address of this machine's loopback (127.0.0.0/8, ::1, or 127.x mapped into
// IPv6), in any of the forms a URL accepts; a name such as "localhost" is not an address.
bool isLoopbackAddress(const QString &host);

} // namespace web_link
