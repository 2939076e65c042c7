/*
 * Looks up the web_socket module's create function by name and calls it.
 */
#include "Services/Backend/web_socket.h"

#include "Platform/app_module.h"

WebSocketClient *WebSocketClient::create(QObject *parent)
{
    return app_module::function<web_socket_module::Create>(web_socket_module::name, web_socket_module::createSymbol)(parent);
}
