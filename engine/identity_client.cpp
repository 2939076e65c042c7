/*
 * Builds the identity error, copying message as UTF-8 for what() before moving it into _message.
 */
#include "engine/identity_client.h"
#include "engine/facilities.h"

namespace engine {

IdentityError::IdentityError(QString code, QString message)
    : std::runtime_error(message.toStdString())
    , _code(std::move(code))
    , _message(std::move(message))
{
}

} // namespace engine
