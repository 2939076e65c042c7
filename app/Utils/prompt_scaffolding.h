#pragma once

#include <QString>

// The studio adds to a user's request before sending it: the attached files ("--- Attached
// Reference Materials ---"), a connected tool's summary and the active skills. Screens that
// show the request back show the user's own words.
namespace prompt_scaffolding {

// The request with everything from the first of those additions on cut off.
QString userRequest(const QString &text);

} // namespace prompt_scaffolding
