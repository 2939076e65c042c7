#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace backend {

// The value of a parameter of a header value, such as boundary in `multipart/form-data;
// boundary=x`, charset in `text/html; charset="utf-8"` or filename in `form-data;
// name="file"; filename="Q3 plan; final.pdf"`. Names match without regard to case. A quoted
// value keeps the semicolons and blanks inside its quotes, and \" and \\ in it stand for the
// character; a backslash before anything else is kept as it is (browsers send file names so).
std::optional<QByteArray> headerParameter(QByteArrayView value, QByteArrayView name);

} // namespace backend
