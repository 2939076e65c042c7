#pragma once

#include "http/body_fields.h"

namespace backend {

// What a post takes from its authors, on create (workspace and platform required) or change;
// the rest of its record is the server's.
BodyFields postFields(bool creating);

} // namespace backend
