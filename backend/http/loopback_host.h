#pragma once

#include <QByteArrayView>
#include <QString>

namespace backend {

// A page of any site can point its own name at 127.0.0.1 and have the browser send requests
// here (DNS rebinding); its name then stands in the Host header. Only requests addressed to a
// loopback name or address are answered: localhost, 127.0.0.0/8 or [::1], with any port.
bool isLoopbackHost(QByteArrayView host);

// The detail of the 421 answer to a request addressed to another name.
QString foreignHostDetail();

} // namespace backend
