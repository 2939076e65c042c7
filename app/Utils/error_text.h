#pragma once

#include <exception>

class QString;

// A failure as the user reads it: one sentence, without the "Exception:" of its raw form.
namespace error_text {

// Drops every "Exception:" marker, trims, starts with a capital and ends with a full stop;
// an empty text becomes "Something went wrong."
QString sentence(const QString &text);
// The message of the app's own error, else the failure's text, as a sentence.
QString sentence(const std::exception &error);
QString sentence(const std::exception_ptr &error);
// The same for a failure that lists several problems, one a line (a refused file's rows): each
// line a sentence of its own, still one a line.
QString sentencePerLine(const std::exception &error);
// The raised form that pages show after a fixed prefix: "Exception: " and the message.
QString raised(const std::exception_ptr &error);

} // namespace error_text
